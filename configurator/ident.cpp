/*
 * Probes and identifies the controller connected through the shared transport. ProbeDevice opens
 * the link and makes up to three passes of ProbeDeviceOnce, which reads SC.L, learns the highest
 * input number by asking for input 999, and then reads MDE. A successful probe leads into
 * IdentifyDevice, which makes up to three passes of request "0" to read the firmware version and
 * the controller number. The globals DeviceProbed and DeviceIdentified let each step be skipped
 * once it has succeeded. LastTry is 1 only on the third pass, and UserCancelled stops the retries
 * at once.
 */
#include "ident.h"

#include "confstate.h"
#include "cp1251.h"
#include "parsers.h"
#include "smalldialogs.h"
#include "transport.h"
#include "exchangelog.h"
#include "messagegates.h"

#include <QRegularExpression>

#include <cstring>

namespace conf {

namespace {

// The key as CP1251 bytes in a std::string, the form ParseTextField looks up.
std::string key(const QString& text) { return toCp1251(text).toStdString(); }

QByteArray bytes(const QString& text) { return toCp1251(text); }

void putRequest(const char* command)
{
    // The request is ReadPrefix, then the command, then a carriage return, placed in the send
    // buffer for the next Exchange.
    SetSendBuffer(QByteArray(ReadPrefix) + command + '\r');
}

// Cancel text when the exchange was cancelled, otherwise the gated message.
void reportExchangeFailure(const QString& gatedText)
{
    if (UserCancelled)
        ShowErrorDialog(CancelText());
    else
        LastTryMessageDlg(gatedText);
}

} // namespace

bool IdentifyDevice(MainView* form)
{
    // Once the controller is identified, no exchange is made.
    if (DeviceIdentified)
        return true;
    for (int pass = 1; pass <= 3; ++pass) {
        LastTry = pass == 3 ? 1 : 0;
        if (IdentifyDeviceOnce(form))
            return true;
        // A cancel ends the retries without using the remaining passes.
        if (UserCancelled)
            return false;
    }
    return false;
}

bool IdentifyDeviceOnce(MainView* form)
{
    putRequest("0");
    // A zero from Exchange is a failed exchange.
    if (Exchange(form, bytes(QStringLiteral("Версия прошивки:")), QByteArray(), false) == 0) {
        reportExchangeFailure(QStringLiteral("Не удалось прочитать информацию!"));
        return false;
    }
    std::string text;
    // The exchange can succeed and still carry no version text; that fails the pass.
    if (ParseTextField(key(QStringLiteral("Версия прошивки:")), text) == 0) {
        LastTryMessageDlg(QStringLiteral("Не удалось узнать версию!"));
        return false;
    }
    // The texts come from the controller: keep one clean line of bounded length.
    FirmwareVersion = CleanControllerText(fromCp1251(QByteArray::fromStdString(text)));
    // The device counts as identified as soon as the version is known. A missing or unreadable
    // number only shows a message. The number is cleared first so a value from an earlier
    // identification is not kept.
    DeviceIdentified = 1;
    ControllerNumber.clear();
    std::string number;
    if (ParseTextField(key(QStringLiteral("№ контроллера:")), number) > 0) {
        // Only the first whitespace-separated word is kept, e.g. "  1234 abc" gives "1234".
        const QString word = fromCp1251(QByteArray::fromStdString(number))
                                 .section(QRegularExpression(QStringLiteral("\\s+")), 0, 0,
                                          QString::SectionSkipEmpty);
        if (word.isEmpty())
            ShowErrorDialog(QStringLiteral("Ошибка распознавания номера контроллера!"));
        else
            ControllerNumber = CleanControllerText(word);
    } else {
        LastTryMessageDlg(QStringLiteral("Не удалось узнать номер контроллера!"));
    }
    // form may be null; the caption is then left alone.
    if (form)
        form->RefreshCaption();
    QString msg = QStringLiteral("Версия: ") + FirmwareVersion;
    if (!ControllerNumber.isEmpty())
        msg += QStringLiteral("; Номер устройства = ") + ControllerNumber + u'.';
    ShowInfoDialog(msg);
    return true;
}

bool ProbeDevice(MainView* form)
{
    // The link is opened on every call, even when the device was already probed.
    if (!OpenDeviceLink(form))
        return false;
    if (DeviceProbed)
        return true;
    for (int pass = 1; pass <= 3; ++pass) {
        LastTry = pass == 3 ? 1 : 0;
        // After a successful probe, the result is that of identification.
        if (ProbeDeviceOnce(form))
            return IdentifyDevice(form);
        if (UserCancelled)
            return false;
    }
    return false;
}

bool ProbeDeviceOnce(MainView* form)
{
    putRequest("SC.L");
    if (Exchange(form, "SC.L", "\r\n\r\nSC", false) == 0) {
        reportExchangeFailure(QStringLiteral("Не удалось прочитать параметры!"));
        return false;
    }

    // Input 999 is asked for so that the refusal names the limit.
    putRequest("PZA=999");
    if (Exchange(form, "PZA", "\r\n\r\nPZ", false) == 0) {
        reportExchangeFailure(QStringLiteral(
            "Не удалось прочитать параметры входов из пункта \"Прочие электрические подключения\"!"));
        return false;
    }
    // The controller refuses input 999 and names the highest valid one; the
    // text is searched from the reply's first byte.
    const QByteArray limitKey = bytes(QStringLiteral("должен быть "));
    const char* at = std::strstr(ReplyBuffer, limitKey.constData());
    int maxInput = 0;
    // ScanInt reads the number right after the key text.
    if (!at || !ScanInt(at + limitKey.size(), maxInput)) {
        LastTryMessageDlg(QStringLiteral(
            "Не удалось распознать параметры входов из пункта \"Прочие электрические подключения\"!"));
        return false;
    }
    // The number is stored before the range check, so a value outside 7..15 is kept even though
    // the pass fails.
    MaxInputNumber = maxInput;
    if (maxInput < 7 || maxInput > 15) {
        LastTryMessageDlg(QStringLiteral(
            "Ошибка максимального значения номера входа в пункте \"Прочие электрические подключения\"!"));
        return false;
    }
    // The device is marked as probed before MDE is read. If that read fails, this pass fails, but
    // a later ProbeDevice call returns true at once.
    DeviceProbed = 1;

    putRequest("MDE");
    if (Exchange(form, "MDE", "\r\n\r\nMD", true) == 0) {
        reportExchangeFailure(QStringLiteral(
            "Не удалось прочитать параметры из пункта \"Конфигурирование\" - \"Параметры управления капельницей\"!"));
        return false;
    }
    return true;
}

} // namespace conf
