#pragma once
// What the loading-post workstation asks of the shared link and boxes: its
// link options, its format of masses, and the texts and layouts of the about
// box, the requisites dialog and the state-flag window.
#include "about.h"
#include "firm.h"
#include "ldlinkoptions.h"
#include "sitprz.h"

namespace ld {

// "TANKO", the workstation's lines and the maker's mail, version "1.0", year
// "2007", no links, shown at (135, 20) 530 x 528.
AboutOptions AboutBoxOptions();

// No file: the caller's two texts, each cut to 49 characters; second caption
// "Реквизиты организации"; 800 x 175.
FirmOptions RequisitesOptions();

// A memo listing the flags of buttons 1 to 4, "Норма" when none is set; the
// caller sets the caption (the post's name).
SitPrzOptions FlagWindowOptions();

} // namespace ld
