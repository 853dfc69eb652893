/*
 * Probes and identifies the controller over the session's link. ProbeDevice opens the link and
 * makes up to three tries of ProbeDeviceOnce. Each try reads SC.L, sends an out-of-range PZ input
 * to learn the highest input number, and reads MDE. On success it calls IdentifyDevice, which
 * makes up to three tries to read the firmware version and controller number. The DeviceProbed and
 * DeviceIdentified flags make later calls return at once. Each try passes lastTry to its message
 * calls, and a user cancel stops the retries.
 */
#include "ident.h"

#include "cp1251.h"
#include "exchangelog.h"
#include "messagegates.h"
#include "parsers.h"
#include "session.h"
#include "transport.h"

#include <QRegularExpression>

#include <cstring>

namespace conf {

namespace {

// Field keys are converted to CP1251 bytes so that they match the reply text.
std::string key(const QString& text) { return toCp1251(text).toStdString(); }

QByteArray bytes(const QString& text) { return toCp1251(text); }

void putRequest(Session& s, const char* command)
{
    // For example, "SC.L" is sent as ReadPrefix followed by "SC.L\r".
    SetSendBuffer(s, QByteArray(ReadPrefix) + command + '\r');
}

// Cancel text when the exchange was cancelled, otherwise the gated message.
void reportExchangeFailure(Session& s, bool lastTry, const QString& gatedText)
{
    // The cancel flag is checked first, so a cancelled exchange shows the cancel text instead of
    // the failure text.
    if (s.exchange.UserCancelled)
        ShowErrorDialog(s, CancelText(s));
    else
        LastTryMessageDlg(s, lastTry, gatedText);
}

} // namespace

bool IdentifyDevice(Session& s)
{
    if (s.link.DeviceIdentified)
        return true;
    // The third pass is the last try.
    for (int pass = 1; pass <= 3; ++pass) {
        const bool lastTry = pass == 3;
        if (IdentifyDeviceOnce(s, lastTry))
            return true;
        if (s.exchange.UserCancelled)
            return false;
    }
    return false;
}

bool IdentifyDeviceOnce(Session& s, bool lastTry)
{
    putRequest(s, "0");
    // A zero from Exchange counts as a failed read.
    if (Exchange(s, bytes(QStringLiteral("Версия прошивки:")), QByteArray(), false) == 0) {
        reportExchangeFailure(s, lastTry, QStringLiteral("Не удалось прочитать информацию!"));
        return false;
    }
    std::string text;
    if (ParseTextField(key(QStringLiteral("Версия прошивки:")), text, ReplyText(s)) == 0) {
        LastTryMessageDlg(s, lastTry, QStringLiteral("Не удалось узнать версию!"));
        return false;
    }
    // The texts come from the controller: keep one clean line of bounded length.
    s.link.FirmwareVersion = CleanControllerText(fromCp1251(QByteArray::fromStdString(text)));
    // The device counts as identified once the version is parsed, even if the number below cannot
    // be read.
    s.link.DeviceIdentified = true;
    // The number is cleared so that an earlier one does not survive a failed parse.
    s.link.ControllerNumber.clear();
    std::string number;
    if (ParseTextField(key(QStringLiteral("№ контроллера:")), number, ReplyText(s)) > 0) {
        // Only the first whitespace-separated word is kept: " 123 abc" gives "123".
        const QString word = fromCp1251(QByteArray::fromStdString(number))
                                 .section(QRegularExpression(QStringLiteral("\\s+")), 0, 0,
                                          QString::SectionSkipEmpty);
        if (word.isEmpty())
            ShowErrorDialog(s, QStringLiteral("Ошибка распознавания номера контроллера!"));
        else
            s.link.ControllerNumber = CleanControllerText(word);
    } else {
        LastTryMessageDlg(s, lastTry, QStringLiteral("Не удалось узнать номер контроллера!"));
    }
    // The view may be absent, and then no caption is refreshed.
    if (s.view)
        s.view->RefreshCaption();
    QString msg = QStringLiteral("Версия: ") + s.link.FirmwareVersion;
    if (!s.link.ControllerNumber.isEmpty())
        msg += QStringLiteral("; Номер устройства = ") + s.link.ControllerNumber + u'.';
    ShowInfoDialog(s, msg);
    return true;
}

bool ProbeDevice(Session& s)
{
    if (!OpenDeviceLink(s))
        return false;
    if (s.link.DeviceProbed)
        return true;
    for (int pass = 1; pass <= 3; ++pass) {
        const bool lastTry = pass == 3;
        // After a successful probe, the result of the identification is the result.
        if (ProbeDeviceOnce(s, lastTry))
            return IdentifyDevice(s);
        if (s.exchange.UserCancelled)
            return false;
    }
    return false;
}

bool ProbeDeviceOnce(Session& s, bool lastTry)
{
    putRequest(s, "SC.L");
    if (Exchange(s, "SC.L", "\r\n\r\nSC", false) == 0) {
        reportExchangeFailure(s, lastTry, QStringLiteral("Не удалось прочитать параметры!"));
        return false;
    }

    putRequest(s, "PZA=999");
    if (Exchange(s, "PZA", "\r\n\r\nPZ", false) == 0) {
        reportExchangeFailure(s, lastTry, QStringLiteral(
            "Не удалось прочитать параметры входов из пункта \"Прочие электрические подключения\"!"));
        return false;
    }
    // The controller refuses input 999 and names the highest valid one; the
    // text is searched from the reply's first byte.
    const QByteArray limitKey = bytes(QStringLiteral("должен быть "));
    const std::string_view reply = ReplyText(s);
    // The search starts at the reply's first byte and takes the first occurrence.
    const std::size_t at = reply.find(std::string_view(limitKey.constData(), size_t(limitKey.size())));
    int maxInput = 0;
    // The number must directly follow "должен быть "; if the text is missing or no integer can be
    // scanned, the try fails.
    if (at == std::string_view::npos || !ScanInt(reply.data() + at + limitKey.size(), maxInput)) {
        LastTryMessageDlg(s, lastTry, QStringLiteral(
            "Не удалось распознать параметры входов из пункта \"Прочие электрические подключения\"!"));
        return false;
    }
    // The value is stored before the range check, so an out-of-range value stays in s.link even
    // though the try fails.
    s.link.MaxInputNumber = maxInput;
    // Only 7 to 15 are accepted; for example, 16 fails this try.
    if (maxInput < 7 || maxInput > 15) {
        LastTryMessageDlg(s, lastTry, QStringLiteral(
            "Ошибка максимального значения номера входа в пункте \"Прочие электрические подключения\"!"));
        return false;
    }
    // This is set before the MDE read, so if MDE fails this try returns false, but a later
    // ProbeDevice call returns true at its DeviceProbed check without probing again.
    s.link.DeviceProbed = true;

    putRequest(s, "MDE");
    // This is the only exchange here whose last argument is true.
    if (Exchange(s, "MDE", "\r\n\r\nMD", true) == 0) {
        reportExchangeFailure(s, lastTry, QStringLiteral(
            "Не удалось прочитать параметры из пункта \"Конфигурирование\" - \"Параметры управления капельницей\"!"));
        return false;
    }
    return true;
}

} // namespace conf
