// The face the window's own text is drawn in. The page's chrome asks for the
// desktop's face (CSS system-ui) and then sans-serif; the engine looks a
// family up once for every size and weight of text, and each look-up walks
// fontconfig's whole list of substitutes for the family (a few milliseconds
// each). Where the desktop's face is not installed, every size missed it
// first and was looked up a second time: 300 ms of the web process's start.
// The native side knows the face fontconfig will give, and the page asks for
// that one first.
#pragma once

#include <string>
#include <string_view>

namespace orvel_shell {

// The family fontconfig draws `family` in when it has a face of that family
// (by any of its names, case ignored); empty when it would put another
// family in its place. Generic names ("sans-serif") give the family they
// stand for.
std::string installed_family(const std::string& family, bool generic = false);

// The desktop's face (GTK's gtk-font-name) when it is installed, else the
// family fontconfig gives for sans-serif; empty when neither is known.
std::string ui_face();

// The style sheet that names `family` to the page as --ov-ui-face; empty for
// an empty family or one with a control character in its name.
std::string ui_face_rule(std::string_view family);

}  // namespace orvel_shell
