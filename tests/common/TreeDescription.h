#pragma once
// A text of the live node tree, for comparing trees: one line per node, depth
// first from each root in root order: full name ("(unnamed)" for a node the
// data leaves unnamed), scope, the saved Def's values, then the components
// with their saved values; properties whose saved flag is off are left out.
// Equal trees give equal texts. (Also used by the fuzz harnesses.)
#include <string>

namespace KRN::Test {

// Loaded: the roots in root order. AsSaved: as a level save writes them, the
// persistent level roots (unique objects) after the others, as they go to the
// level's sync file, which loads after its objects file.
enum class RootOrder { Loaded, AsSaved };

std::string describeTree(RootOrder order = RootOrder::Loaded);

} // namespace KRN::Test
