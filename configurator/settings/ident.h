#pragma once

namespace conf {

// Identification of the controller (firmware version and controller number)
// and the capability probe (it answers a settings query and names its highest
// input number).
class Session;

// Three passes of IdentifyDeviceOnce unless DeviceIdentified is set; stops
// early after a cancel. Messages of the first two passes stay silent.
bool IdentifyDevice(Session& s);
// Request "0": sets FirmwareVersion, ControllerNumber and DeviceIdentified,
// updates the main view's caption and shows "Версия: ...; Номер устройства = ...".
// `lastTry` (here and in ProbeDeviceOnce): the pass is its loop's last and
// shows its failure texts (LastTryMessageDlg).
bool IdentifyDeviceOnce(Session& s, bool lastTry);
// Reopens the link, then (unless DeviceProbed) up to three probe passes; on
// success the result of IdentifyDevice.
bool ProbeDevice(Session& s);
// Queries "SC.L", "PZA=999" (sets MaxInputNumber, 7..15, and DeviceProbed)
// and "MDE".
bool ProbeDeviceOnce(Session& s, bool lastTry);

} // namespace conf
