#pragma once
// Operating settings of the service console, without widgets: the values of
// block 0 (odorant norm, density, mercaptan sulphur) and block 12 (flow for
// the semi-automatic mode, gas-accounting mode, heater switch-on and
// switch-off temperatures, automatic heater control) as the settings window
// shows them, the checks of "Принять", which elements changed, and the writes.
// The data image holds the controller's values only: what the window accepts
// goes to the controller, and into the image only as it is read back.
#include "regblocks.h"

#include <QString>
#include <array>
#include <optional>

namespace svc {

// The six numbers and two choices of the window.
struct OnlineValues {
    std::array<double, 6> number{};   // norm, density, mercaptan, flow, heater on, heater off
    int mode = 0;                     // rbAuto: 0 "АВТОМАТ", 1 "ПОЛУАВТОМАТ"
    int heater = 1;                   // rbTon: 0 "ВКЛЮЧЕНО", 1 "ВЫКЛЮЧЕНО"
};

// Decimals of the six edits.
inline constexpr int kOnlineDecimals[6] = {2, 1, 3, 1, 2, 2};
// Change flags: 0..2 block 0 elements 0..2, 3..7 block 12 elements 0..4.
using OnlineChanged = std::array<bool, 8>;

// A number as an edit shows it: fixed notation with its decimals.
QString OnlineNumberText(double value, int decimals);
// The values in the controller's data image (blocks 0 and 12), each number as
// its edit shows it.
OnlineValues OnlineValuesFromImage(const DataImage& image);
// The window's texts read back: the numbers as shown (OnlineLoaded).
OnlineValues OnlineLoadedFrom(const std::array<QString, 6>& texts, int mode, int heater);

// A number counts as changed when it differs from its loaded value by more
// than 0.0001 times the loaded value, both taken without their signs.
bool OnlineNumberChanged(double now, double loaded);

// What "Принять" makes of the window's texts.
struct OnlineAccept {
    bool ok = false;
    // Refused: the message (kind 2) and the edit (0..5; 6 the contract hour;
    // -1 none) that caused it.
    QString line1, line2;
    int field = -1;
    OnlineValues values;       // accepted
    OnlineChanged changed{};   // accepted
    int contractHour = 0;      // accepted, 0..23
};
// The checks of "Принять", in their order: the required edits, the norm
// range (lowText..highText with 0.001 tolerance), density 499.9..1200.1,
// mercaptan sulphur -0.001..10.001, the other numbers, the contract hour
// 0..23. An empty edit that is not required keeps its loaded value.
OnlineAccept AcceptOnline(const std::array<QString, 6>& texts, int mode, int heater, const QString& hourText,
                          const OnlineValues& loaded, const QString& lowText, const QString& highText);

// The element bytes of change flag i (0..7) for the accepted values, as they
// lie in the data image: f32 numbers, the mode, 1 for "ВКЛЮЧЕНО" and 0 for
// "ВЫКЛЮЧЕНО".
QByteArray OnlineElementBytes(const OnlineValues& v, int i);

// Writes the accepted values of the changed elements one at a time (block 0
// in rising order, then block 12) through the controller's blocks and reads
// back what the controller holds: block 0 when one of its elements was
// written, block 12 always. The data image keeps only what was read from the
// controller: the accepted values never enter it, and a block whose read back
// fails keeps what it held before the writes. Result: the elements written,
// and whether block 12 was read back with, when it was, its gas-accounting
// mode (element 1).
struct OnlineWrite {
    int writes = 0;            // elements written successfully
    bool readBack = false;     // block 12 read back
    bool settingsReadBack = false;   // block 0 read back (when one of its elements was written)
    uint32_t mode = 0;
};
OnlineWrite WriteOnlineChanges(ControllerBlocks& blocks, const OnlineValues& values, const OnlineChanged& changed,
                               const StatusSink& sink);

} // namespace svc
