#pragma once
// A text of the live node tree, for comparing trees: one line per node, depth
// first from each root in root order: full name ("(unnamed)" for a node the
// data leaves unnamed), scope, the saved Def's values, then the components
// with their saved values. Equal trees give equal texts. (Also used by the
// fuzz harnesses.)
#include <string>

namespace KRN::Test {

std::string describeTree();

} // namespace KRN::Test
