// The theme written into a document that brings none: Office's own colours,
// fonts and formats, so that Word shows the theme colours and theme fonts a
// document names as Word would.
#include "docx_export/package.h"

namespace orvel_docx::docx_export {

// Builds no string at run time: the adjacent literals below are joined by the compiler into one
// XML part. They are raw strings so that the attribute quotes need no escaping, and the line break
// after the XML declaration is an ordinary literal because a raw one would hold a backslash and an
// n. The order of the elements is part of the format: colours, then fonts, then formats inside
// themeElements, and the twelve colours from dk1 to folHlink in the order the schema fixes. Each
// of the four lists in fmtScheme holds three entries, the fewest the schema accepts, so an entry
// can be changed but not dropped.
std::string_view default_theme() {
  static constexpr std::string_view kTheme =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      "\n"
      R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Office Theme">)"
      R"(<a:themeElements><a:clrScheme name="Office">)"
      R"(<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>)"
      R"(<a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>)"
      R"(<a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/></a:lt2>)"
      R"(<a:accent1><a:srgbClr val="4472C4"/></a:accent1>)"
      R"(<a:accent2><a:srgbClr val="ED7D31"/></a:accent2>)"
      R"(<a:accent3><a:srgbClr val="A5A5A5"/></a:accent3>)"
      R"(<a:accent4><a:srgbClr val="FFC000"/></a:accent4>)"
      R"(<a:accent5><a:srgbClr val="5B9BD5"/></a:accent5>)"
      R"(<a:accent6><a:srgbClr val="70AD47"/></a:accent6>)"
      R"(<a:hlink><a:srgbClr val="0563C1"/></a:hlink>)"
      R"(<a:folHlink><a:srgbClr val="954F72"/></a:folHlink></a:clrScheme>)"
      R"(<a:fontScheme name="Office">)"
      R"(<a:majorFont><a:latin typeface="Calibri Light" panose="020F0302020204030204"/>)"
      R"(<a:ea typeface=""/><a:cs typeface=""/></a:majorFont>)"
      R"(<a:minorFont><a:latin typeface="Calibri" panose="020F0502020204030204"/>)"
      R"(<a:ea typeface=""/><a:cs typeface=""/></a:minorFont></a:fontScheme>)"
      R"(<a:fmtScheme name="Office"><a:fillStyleLst>)"
      R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)"
      R"(<a:gradFill rotWithShape="1"><a:gsLst>)"
      R"(<a:gs pos="0"><a:schemeClr val="phClr"><a:lumMod val="110000"/><a:satMod val="105000"/><a:tint val="67000"/></a:schemeClr></a:gs>)"
      R"(<a:gs pos="50000"><a:schemeClr val="phClr"><a:lumMod val="105000"/><a:satMod val="103000"/><a:tint val="73000"/></a:schemeClr></a:gs>)"
      R"(<a:gs pos="100000"><a:schemeClr val="phClr"><a:lumMod val="105000"/><a:satMod val="109000"/><a:tint val="81000"/></a:schemeClr></a:gs>)"
      R"(</a:gsLst><a:lin ang="5400000" scaled="0"/></a:gradFill>)"
      R"(<a:gradFill rotWithShape="1"><a:gsLst>)"
      R"(<a:gs pos="0"><a:schemeClr val="phClr"><a:satMod val="103000"/><a:lumMod val="102000"/><a:tint val="94000"/></a:schemeClr></a:gs>)"
      R"(<a:gs pos="50000"><a:schemeClr val="phClr"><a:satMod val="110000"/><a:lumMod val="100000"/><a:shade val="100000"/></a:schemeClr></a:gs>)"
      R"(<a:gs pos="100000"><a:schemeClr val="phClr"><a:lumMod val="99000"/><a:satMod val="120000"/><a:shade val="78000"/></a:schemeClr></a:gs>)"
      R"(</a:gsLst><a:lin ang="5400000" scaled="0"/></a:gradFill></a:fillStyleLst>)"
      R"(<a:lnStyleLst>)"
      R"(<a:ln w="12700" cap="flat" cmpd="sng" algn="ctr"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:prstDash val="solid"/><a:miter lim="800000"/></a:ln>)"
      R"(<a:ln w="19050" cap="flat" cmpd="sng" algn="ctr"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:prstDash val="solid"/><a:miter lim="800000"/></a:ln>)"
      R"(<a:ln w="25400" cap="flat" cmpd="sng" algn="ctr"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:prstDash val="solid"/><a:miter lim="800000"/></a:ln>)"
      R"(</a:lnStyleLst><a:effectStyleLst>)"
      R"(<a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>)"
      R"(<a:effectStyle><a:effectLst><a:outerShdw blurRad="57150" dist="19050" dir="5400000" algn="ctr" rotWithShape="0">)"
      R"(<a:srgbClr val="000000"><a:alpha val="63000"/></a:srgbClr></a:outerShdw></a:effectLst></a:effectStyle>)"
      R"(</a:effectStyleLst><a:bgFillStyleLst>)"
      R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)"
      R"(<a:solidFill><a:schemeClr val="phClr"><a:tint val="95000"/><a:satMod val="170000"/></a:schemeClr></a:solidFill>)"
      R"(<a:gradFill rotWithShape="1"><a:gsLst>)"
      R"(<a:gs pos="0"><a:schemeClr val="phClr"><a:tint val="93000"/><a:satMod val="150000"/><a:shade val="98000"/><a:lumMod val="102000"/></a:schemeClr></a:gs>)"
      R"(<a:gs pos="50000"><a:schemeClr val="phClr"><a:tint val="98000"/><a:satMod val="130000"/><a:shade val="90000"/><a:lumMod val="103000"/></a:schemeClr></a:gs>)"
      R"(<a:gs pos="100000"><a:schemeClr val="phClr"><a:shade val="63000"/><a:satMod val="120000"/></a:schemeClr></a:gs>)"
      R"(</a:gsLst><a:lin ang="5400000" scaled="0"/></a:gradFill></a:bgFillStyleLst>)"
      R"(</a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>)";
  // The view points into a string literal, which lives as long as the program, so a caller may
  // keep it without owning anything. It copies a pointer and a length, not the text. build makes
  // its own std::string of it for the theme entry and then replaces that copy when the document
  // has kept a theme of its own, so this text reaches the package just when there is none to keep.
  // In the formats, phClr is a placeholder for the colour of the object that uses the style, which
  // is why no accent is named there.
  return kTheme;
}

}  // namespace orvel_docx::docx_export
