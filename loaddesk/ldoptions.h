#pragma once
// What the loading-post workstation asks of the shared link and boxes: its
// link options, its format of masses, and the texts and layouts of the about
// box, the requisites dialog and the state-flag window.
#include "about.h"
#include "firm.h"
#include "modbusbox.h"
#include "sitprz.h"
#include "suplfunc.h"

namespace ld {

// Read time-outs once per attempt, the reply must start with address and
// function, `pause` ms after every written attempt, no exchange log.
LinkOptions PostLinkOptions();

// Masses: below 0.000001 (negative included) 2 decimals; 0.000001.. 6,
// 0.00001.. 5, 0.0001.. 4, 0.001.. 4, 0.01.. 3, 1.. 2, 10.. 1, 100.. 1, 1000.. 1.
const FloatFormat& MassFormat();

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
