// Stand-in while the tables of tabs M and P are not part of the build: the
// form then holds only the rows of the other tables.
#include "formtable.h"

namespace conf {
FormTable formTableMP() { return {nullptr, 0}; }
} // namespace conf
