// The namespace URIs, relationship types and content types that more than
// one reader or writer of a Word package names, written once.
#pragma once

#include <string_view>

namespace orvel_docx::docx_common {

// Namespaces (transitional schema).
inline constexpr std::string_view kWordNs =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kDrawingMlNs =
    "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view kWordShapeNs =
    "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
inline constexpr std::string_view kWordGroupNs =
    "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup";
inline constexpr std::string_view kDiagramDrawingNs =
    "http://schemas.microsoft.com/office/drawing/2008/diagram";
inline constexpr std::string_view kRelationshipsNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Relationship types; the Office ones all begin with kOfficeRel.
inline constexpr std::string_view kOfficeRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
inline constexpr std::string_view kChartRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart";
inline constexpr std::string_view kChartExRel =
    "http://schemas.microsoft.com/office/2014/relationships/chartEx";
inline constexpr std::string_view kLabelRel =
    "http://schemas.microsoft.com/office/2020/02/relationships/classificationlabels";
inline constexpr std::string_view kStylesWithEffectsRel =
    "http://schemas.microsoft.com/office/2007/relationships/stylesWithEffects";

// Content types; the Office ones begin with kOfficeType, Word's own parts'
// with kWordType.
inline constexpr std::string_view kOfficeType = "application/vnd.openxmlformats-officedocument.";
inline constexpr std::string_view kWordType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.";
inline constexpr std::string_view kChartType =
    "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
inline constexpr std::string_view kChartExType = "application/vnd.ms-office.chartex+xml";

}  // namespace orvel_docx::docx_common
