/*
 * Runs the table-driven settings groups. Each GroupDef holds a read command, a reply marker, a
 * write prefix and its parameters, and the functions here read, validate and write a group through
 * Exchange on the items held by GetAllParams. ValidateGroup must run before WriteGroup: it builds
 * each write command into GroupWriteCommands under PendingKey and records what each parameter
 * sent. WriteGroup then sends those commands, checks each recorded value against the reply with
 * VerifySent, and reads the group back as def.ending says. RegisterDefFamily wraps a registered
 * definition in a Family whose functions look it up by id on each call, and ClearFamilies empties
 * all three registries.
 */
#include "groupengine.h"

#include <QCheckBox>
#include <QMessageBox>
#include <cmath>

#include "allparams.h"
#include "confstate.h"
#include "exchangelog.h"
#include "items.h"
#include "messagegates.h"
#include "msgservice.h"
#include "parsers.h"
#include "smalldialogs.h"
#include "transport.h"

namespace conf {

std::map<std::string, PendingWrite>& GroupWriteCommands()
{
    // Filled by ValidateGroup and used by WriteGroup; the entries stay after a write until the
    // next validation of the same group clears them.
    static std::map<std::string, PendingWrite> pending;
    return pending;
}

namespace {

// Only pointers are stored, so every registered GroupDef must outlive its registration or a
// ClearFamilies call.
std::map<std::string, const GroupDef*>& defs()
{
    static std::map<std::string, const GroupDef*> s;
    return s;
}

std::map<std::string, Family>& families()
{
    // Families are stored as copies; registering an id again replaces the earlier entry.
    static std::map<std::string, Family> f;
    return f;
}

QByteArray bytes(const std::string& s) { return QByteArray::fromStdString(s); }

void accessErrorBox(const QString& text)
{
    MsgRequest req;
    req.source = QStringLiteral("MessageBoxA");
    req.title = QStringLiteral("Ошибка доступа к элементу по имени");
    req.text = text;
    req.icon = MsgIcon::Error;
    req.buttons = QMessageBox::Ok;
    MessageService::ask(nullptr, req);
}

// The read-back a writer runs: the wrapper of the group definition named by readBackId,
// or of the group definition itself.
bool readBack(const GroupDef& def, ExchangeLog* form)
{
    // An unknown readBackId falls back to the definition itself. The read-back always comes from
    // the device with empty text, and it returns false when the chosen definition has no read
    // command.
    const GroupDef* target = &def;
    if (!def.readBackId.empty()) {
        if (const GroupDef* s = FindGroupDef(def.readBackId))
            target = s;
    }
    if (target->readCommand.empty())
        return false;
    return ReadGroup(*target, form, true, std::string());
}

// Shows a value the controller confirmed after a read-back had cleared or
// changed it: the value on its control, and the enable box ticked.
void showSentValue(BaseElementItem& item)
{
    item.ShowValue();
    if (QCheckBox* box = item.EnableCheckBox())
        box->setChecked(true);
}

} // namespace

// ---- defs -------------------------------------------------------------------

const GroupParam* GroupDef::param(const std::string& name) const
{
    // A linear search that returns the first parameter with that name, or null.
    for (const GroupParam& p : params) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

std::vector<std::string> GroupDef::validationNames() const
{
    // Without an explicit order, validation covers every Load parameter in table order.
    if (!validateOrder.empty())
        return validateOrder;
    std::vector<std::string> out;
    for (const GroupParam& p : params) {
        if (p.load == LoadOp::Load)
            out.push_back(p.name);
    }
    return out;
}

std::vector<std::string> GroupDef::verifyNames() const
{
    return verifyOrder.empty() ? validationNames() : verifyOrder;
}

std::vector<WriteCommand> GroupDef::writeCommands() const
{
    // A group without explicit commands gets one command using the group's own orders; an explicit
    // command with no verify order verifies its own validate order, not the group's.
    if (commands.empty())
        return {WriteCommand{validationNames(), verifyNames()}};
    std::vector<WriteCommand> out = commands;
    for (WriteCommand& c : out) {
        if (c.verifyOrder.empty())
            c.verifyOrder = c.validateOrder;
    }
    return out;
}

std::string PendingKey(const GroupDef& def, std::size_t k)
{
    // For group "MD", command 0 uses key "MD" and command 1 uses "MD#2".
    return k == 0 ? def.id : def.id + "#" + std::to_string(k + 1);
}

bool AcceptMissingAlways(const BaseElementItem& /*item*/, const SentValue& /*sent*/) { return true; }

// Used as a missingOnWrite rule: a value absent from the write reply is accepted only when the
// item's value came from a file.
bool AcceptMissingIfLoadedFromFile(const BaseElementItem& item, const SentValue& /*sent*/)
{
    return item.LoadedFromFile();
}

GroupDef NewGroupDef(const std::string& letters, const std::string& fieldLetters)
{
    // For letters "X" and fields "AB" this gives read command "X.AB", marker "\r\n\r\nX" (also
    // used for writes) and write prefix WritePrefix + "X.", with partial replies refused.
    GroupDef def;
    def.id = letters;
    def.readCommand = letters + "." + fieldLetters;
    def.marker = "\r\n\r\n" + letters;
    def.partialOk = false;
    def.writePrefix = std::string(WritePrefix) + letters + ".";
    def.writeMarker = def.marker;
    return def;
}

GroupParam LoadedParam(const char* name, const char* parseText, const char* inputText, const char* writeMissingText,
                       const char* writeDiffersText)
{
    GroupParam p;
    p.name = name;
    p.parseText = QString::fromUtf8(parseText);
    p.inputText = QString::fromUtf8(inputText);
    p.writeMissingText = QString::fromUtf8(writeMissingText);
    p.writeDiffersText = QString::fromUtf8(writeDiffersText);
    return p;
}

GroupParam SkippedParam(const char* name, LoadOp op)
{
    GroupParam p;
    p.name = name;
    p.load = op;
    return p;
}

void RegisterGroupDef(const GroupDef& def)
{
    // The same id registered again replaces the earlier pointer.
    defs()[def.id] = &def;
}

const GroupDef* FindGroupDef(const std::string& id)
{
    auto it = defs().find(id);
    return it == defs().end() ? nullptr : it->second;
}

// ---- messages ------------------------------------------------------------------

int ShowCancelMessage()
{
    // The result is always 0.
    ShowErrorDialog(CancelText());
    return 0;
}

std::int32_t CheckedIntValue(const std::string& name)
{
    // Both a missing item and an item of the wrong class show an error box and return -1, which a
    // real value of -1 cannot be told apart from.
    PtrElementItem item = GetAllParams().Find(name);
    if (!item) {
        accessErrorBox(QStringLiteral("Не могу найти элемент по имени ") + QString::fromStdString(name));
        return -1;
    }
    auto* i = dynamic_cast<ItemInt*>(item);
    if (!i) {
        accessErrorBox(QStringLiteral("Элемент по имени ") + QString::fromStdString(name)
                       + QStringLiteral(" не является классом ItemInt !"));
        return -1;
    }
    return i->value;
}

int InputNumberBound()
{
    // Until DeviceProbed is set, inputs are bounded by 15.
    return DeviceProbed ? MaxInputNumber : 15;
}

// ---- sent values -----------------------------------------------------------------

void RecordSent(PendingWrite& pending, BaseElementItem& item, std::size_t before)
{
    // Only the text this item appended after `before` is recorded; an item that appended nothing
    // is not recorded.
    if (pending.command.size() <= before)
        return;
    SentValue s;
    s.name = item.Name();
    const std::string piece = pending.command.substr(before);
    // The reply key is cut by length, not by content: a 3-character key with a 5-character piece
    // leaves the last 2 characters.
    s.text = piece.size() >= item.ReplyKey().size() ? piece.substr(item.ReplyKey().size()) : piece;
    if (auto* f = dynamic_cast<ItemFloat*>(&item)) {
        s.isFloat = true;
        s.floatValue = f->value;
        s.tolerance = f->Tolerance();
    } else if (auto* i = dynamic_cast<ItemInt*>(&item)) {
        s.intValue = i->value;
    }
    // A parameter appended twice (never in practice) is verified once, with
    // the last value.
    for (SentValue& old : pending.sent) {
        if (old.name == s.name) {
            old = s;
            return;
        }
    }
    pending.sent.push_back(s);
}

// The result is 0 when the reply holds the sent value, 1 when the field is missing or the item is
// gone, and 2 when the reply differs, in which case the item takes the controller's value. Floats
// match within the tolerance: 1.0 sent with tolerance 0.05 accepts 1.04.
int VerifySent(const SentValue& sent)
{
    PtrElementItem item = GetAllParams().Find(sent.name);
    if (!item)
        return 1;
    if (sent.isFloat) {
        auto* f = dynamic_cast<ItemFloat*>(item);
        double got = 0.0;
        if (!ParseFloatField(item->ReplyKey(), got, std::string()))
            return 1;
        if (!f)
            return 0;
        if (std::fabs(got - sent.floatValue) > sent.tolerance) {
            f->value = got;
            f->noValue = false;
            f->ConfirmValue();
            return 2;
        }
        // The controller holds what was sent. A read-back between validation
        // and this write may have shown older values: show the sent one.
        if (f->noValue || f->value != sent.floatValue) {
            f->value = sent.floatValue;
            f->noValue = false;
            showSentValue(*f);
        }
        f->ConfirmValue();
        return 0;
    }
    auto* i = dynamic_cast<ItemInt*>(item);
    int got = 0;
    if (!ParseIntField(item->ReplyKey(), got, std::string()))
        return 1;
    if (!i)
        return 0;
    // A differing integer is stored and confirmed as the controller's value, without showing it on
    // the control.
    if (got != sent.intValue) {
        i->value = got;
        i->ConfirmValue();
        return 2;
    }
    if (i->value != sent.intValue) {
        i->value = sent.intValue;
        showSentValue(*i);
    }
    i->ConfirmValue();
    return 0;
}

// ---- the four roles ------------------------------------------------------------------

namespace {

// Step V of the range check: the value looked up by name again, as the
// class of its item (ItemFloat for a real).
enum class Fetched { Value, NoValue, AccessFailed };

Fetched fetchForCheck(const std::string& name, bool isFloat, double& v)
{
    // The value is looked up again by name; an empty real or an integer holding ItemNoValue gives
    // NoValue, which passes the range check.
    PtrElementItem item = GetAllParams().Find(name);
    if (!item) {
        accessErrorBox(QStringLiteral("Не могу найти элемент по имени ") + QString::fromStdString(name));
        return Fetched::AccessFailed;
    }
    if (isFloat) {
        auto* f = dynamic_cast<ItemFloat*>(item);
        if (!f) {
            accessErrorBox(QStringLiteral("Элемент по имени ") + QString::fromStdString(name)
                           + QStringLiteral(" не является классом ItemFloat !"));
            return Fetched::AccessFailed;
        }
        if (f->IsEmpty())
            return Fetched::NoValue;
        v = f->value;
        return Fetched::Value;
    }
    auto* i = dynamic_cast<ItemInt*>(item);
    if (!i) {
        accessErrorBox(QStringLiteral("Элемент по имени ") + QString::fromStdString(name)
                       + QStringLiteral(" не является классом ItemInt !"));
        return Fetched::AccessFailed;
    }
    if (i->value == ItemNoValue)
        return Fetched::NoValue;
    v = double(i->value);
    return Fetched::Value;
}

QString rangeTextOf(const GroupParam& p, double lo, double hi)
{
    // rangeTextFn receives the bounds in force, including bounds computed by loFn or hiFn.
    return p.rangeTextFn ? p.rangeTextFn(lo, hi) : p.rangeText;
}

// A validation failure of one parameter: in its own error box, or on the
// form's error label (after focusing its control when `focus`).
void reportInvalid(const GroupParam* p, const QString& text, const std::string& name, bool focus)
{
    // A parameter with its own error box never focuses its control or uses the error line.
    if (p && p->ownErrorBox) {
        ShowErrorDialog(text);
        return;
    }
    if (focus)
        FocusParamControl(name);
    ShowWriteError(text);
}

// The write-missing text of a parameter, with the controller's own error
// line when the parameter quotes one and the reply has it.
QString writeMissingText(const GroupParam& p)
{
    if (p.writeMissingQuote.isEmpty())
        return p.writeMissingText;
    // The controller's line is quoted only when the reply actually contains it; otherwise the
    // plain text is used.
    const QString line = ReplyLineText(p.writeMissingQuote);
    if (line.isEmpty())
        return p.writeMissingText;
    return p.writeMissingText + QStringLiteral(" Получена ошибка: \"") + line + QStringLiteral("\".");
}

} // namespace

bool ReadGroup(const GroupDef& def, ExchangeLog* form, bool fromDevice, const std::string& text)
{
    // File reads run once unless fileReadRetries is set; other reads get up to three passes and
    // stop early on a cancel.
    if (!fromDevice && !def.fileReadRetries)
        return ReadGroupOnce(def, form, false, text);
    for (int pass = 0; pass < 3; ++pass) {
        if (def.wrapperSetsLastTry)
            LastTry = pass == 2 ? 1 : 0;
        if (ReadGroupOnce(def, form, fromDevice, text))
            return true;
        if (UserCancelled)
            return false;
    }
    return false;
}

bool ReadGroupOnce(const GroupDef& def, ExchangeLog* form, bool fromDevice, const std::string& text)
{
    // Items parse `text` only for file reads; device reads hand them an empty string.
    const std::string source = fromDevice ? std::string() : text;
    if (fromDevice && def.readCommand.empty()) {
        qWarning("ReadGroupOnce: %s has no read command", def.id.c_str());
        return false;
    }
    if (fromDevice) {
        // The request is ReadPrefix, the command and CR, and the reply must echo the bare command.
        SetSendBuffer(bytes(std::string(ReadPrefix) + def.readCommand + "\r"));
        const uint8_t r = Exchange(form, bytes(def.readCommand), bytes(def.marker), def.partialOk);
        if (r == 0) {
            if (UserCancelled)
                ShowCancelMessage();
            else if (def.readFailDirect)
                ShowErrorDialog(def.readFailText);
            else
                LastTryMessageDlg(def.readFailText);
            return false;
        }
        // Load parameters are cleared here, while Disable and Hide parameters are handled as in a
        // full read; the read still counts as a success.
        if (r == 2 && def.partialClearsParams) {
            // Only the partial marker came: the group's fields are not in
            // this reply.
            for (const GroupParam& p : def.params) {
                if (PtrElementItem item = GetAllParams().Find(p.name)) {
                    if (p.load == LoadOp::Disable)
                        item->DisableControl();
                    else if (p.load == LoadOp::Hide)
                        item->HideControl();
                    else
                        item->ClearValue();
                }
            }
            return true;
        }
    }
    for (const GroupParam& p : def.params) {
        PtrElementItem item = GetAllParams().Find(p.name);
        if (!item) {
            // A missing item fails the read only for a Load parameter; other load modes skip it.
            if (p.load == LoadOp::Load) {
                LastTryMessageDlg(p.parseText);
                return false;
            }
            continue;
        }
        switch (p.load) {
        case LoadOp::Disable:
            item->DisableControl();
            break;
        case LoadOp::Hide:
            item->HideControl();
            break;
        case LoadOp::Load:
            // The first parameter that fails ends the read, and the parameters before it keep
            // their new values.
            if (!item->LoadFromText(source)) {
                // A value may stand in for the missing field (an annotation
                // line of the reply): the item takes it as the controller's.
                auto* i = dynamic_cast<ItemInt*>(item);
                const std::optional<std::int32_t> stand = p.missingOnRead ? p.missingOnRead(source) : std::nullopt;
                if (!i || !stand) {
                    if (!p.parseText.isEmpty())
                        LastTryMessageDlg(p.parseText);
                    return false;
                }
                i->TakeControllerValue(*stand);
            }
            if (p.afterLoad)
                p.afterLoad(*item, fromDevice);
            break;
        }
    }
    return true;
}

bool ValidateGroup(const GroupDef& def)
{
    const std::vector<WriteCommand> commands = def.writeCommands();
    // Every pending command of the group is emptied before any checks, so an early failure cannot
    // leave the previous validation's command in place.
    for (std::size_t k = 0; k < commands.size(); ++k)
        GroupWriteCommands()[PendingKey(def, k)].clear();
    if (def.beforeValidate)
        def.beforeValidate();
    AllParamsClass& params = GetAllParams();
    for (std::size_t k = 0; k < commands.size(); ++k) {
        PendingWrite& pending = GroupWriteCommands()[PendingKey(def, k)];
        for (const std::string& name : commands[k].validateOrder) {
            const GroupParam* p = def.param(name);
            PtrElementItem item = params.Find(name);
            // A name the group does not define is reported on the error line. A defined parameter
            // is reported, after the access box, as a range failure when it has a range, or
            // otherwise with its input text.
            if (!item) {
                if (!p) {
                    ShowWriteError(QStringLiteral("Не могу найти элемент по имени ") + QString::fromStdString(name));
                    return false;
                }
                // An item that cannot be reached fails as a value outside its
                // bounds would (never as a value that passes).
                accessErrorBox(QStringLiteral("Не могу найти элемент по имени ") + QString::fromStdString(name));
                if (p->hasRange && !p->belowIsInputError) {
                    const double lo = p->loFn ? p->loFn() : p->lo;
                    const double hi = p->hiFn ? p->hiFn() : p->hi;
                    reportInvalid(p, rangeTextOf(*p, lo, hi), name, true);
                } else {
                    reportInvalid(p, p->inputText, name, false);
                }
                return false;
            }
            // The offset lets RecordSent and afterCheck find exactly the piece this parameter
            // appended.
            const std::size_t before = pending.command.size();
            if (!item->CollectForWrite(pending.command)) {
                reportInvalid(p, p ? p->inputText : QString(), name, false);
                return false;
            }
            RecordSent(pending, *item, before);
            // Names outside the group's parameters are collected and recorded, but not checked.
            if (!p)
                continue;
            // A value the form shows as not set is the controller's own:
            // it is kept, not checked.
            if (p->hasRange && !item->HeldNotSet()) {
                const double lo = p->loFn ? p->loFn() : p->lo;
                const double hi = p->hiFn ? p->hiFn() : p->hi;
                double v = 0.0;
                const Fetched f = fetchForCheck(name, item->Kind() == KindFloat, v);
                // An access failure fails the check: no stand-in value may
                // slip through a range that holds it.
                const bool below = f == Fetched::AccessFailed || (f == Fetched::Value && v < lo);
                // With lo 0, a value of -1 is below the range; a belowIsInputError parameter
                // reports that with its input text and without focusing its control.
                if (below && p->belowIsInputError) {
                    reportInvalid(p, p->inputText, name, false);
                    return false;
                }
                // NoValue passes both bounds.
                if (below || (f == Fetched::Value && v > hi)) {
                    reportInvalid(p, rangeTextOf(*p, lo, hi), name, true);
                    return false;
                }
            }
            if (p->afterCheck)
                p->afterCheck(*item, pending.command, before);
        }
        // Only a non-empty command gets the prefix and CR. The echo key is the parameter set's
        // LastKey after this command's collection, and WriteGroup passes it to Exchange as the
        // echo.
        if (!pending.command.empty()) {
            pending.command = def.writePrefix + pending.command + "\r";
            pending.echoKey = params.LastKey;
        }
    }
    return true;
}

bool WriteGroup(const GroupDef& def, ExchangeLog* form)
{
    const std::vector<WriteCommand> commands = def.writeCommands();
    const bool mayReadBack = def.ending != WriteEnding::NoReadBack;
    bool sentAny = false;
    bool mismatch = false;
    for (std::size_t k = 0; k < commands.size(); ++k) {
        PendingWrite& pending = GroupWriteCommands()[PendingKey(def, k)];
        // Empty commands are skipped, and when none was sent the function returns true without any
        // read-back.
        if (pending.command.empty())
            continue;
        sentAny = true;
        SetSendBuffer(bytes(pending.command));
        const uint8_t r = Exchange(form, bytes(pending.echoKey), bytes(def.writeMarker), false);
        // On a cancel only the cancel message is shown. Any other failure shows writeFailText and
        // reads the group back, unless the ending is NoReadBack or the settings come from a file.
        if (r == 0) {
            if (UserCancelled) {
                ShowCancelMessage();
                return false;
            }
            ShowErrorDialog(def.writeFailText);
            if (mayReadBack && !SettingsFromFile)
                readBack(def, form);
            return false;
        }
        // Verify exactly what this command sent, in its verify order.
        for (const std::string& name : commands[k].verifyOrder) {
            // Only the first recorded value with this name is verified; names this command did not
            // send are skipped.
            for (const SentValue& s : pending.sent) {
                if (s.name != name)
                    continue;
                const int v = VerifySent(s);
                const GroupParam* p = def.param(name);
                if (v == 1) {
                    PtrElementItem item = GetAllParams().Find(name);
                    // A value missing from the reply is forgiven when the parameter's
                    // missingOnWrite rule accepts it.
                    if (p && p->missingOnWrite && item && p->missingOnWrite(*item, s)) {
                        // Accepted: no message, no mismatch, and the value
                        // counts as the controller's (not sent again as a
                        // change).
                        item->ConfirmValue();
                        break;
                    }
                    mismatch = true;
                    if (p) {
                        const QString text = writeMissingText(*p);
                        if (!text.isEmpty())
                            ShowErrorDialog(text);
                    }
                } else if (v == 2) {
                    mismatch = true;
                    if (p && !p->writeDiffersText.isEmpty())
                        ShowErrorDialog(p->writeDiffersText);
                }
                break;
            }
        }
    }
    if (!sentAny)
        return true;
    // ReturnReadBack reads back after a mismatch and returns that result; TrueAfterReadBack reads
    // back after a mismatch but returns true; AlwaysReadBack reads back unless the settings come
    // from a file; AlwaysReadBackReturn always reads back and returns its result.
    switch (def.ending) {
    case WriteEnding::ReturnReadBack:
        if (mismatch && !SettingsFromFile)
            return readBack(def, form);
        return true;
    case WriteEnding::TrueAfterReadBack:
        if (mismatch && !SettingsFromFile)
            readBack(def, form);
        return true;
    case WriteEnding::AlwaysReadBack:
        if (!SettingsFromFile)
            readBack(def, form);
        return true;
    case WriteEnding::AlwaysReadBackReturn:
        return readBack(def, form);
    case WriteEnding::NoReadBack:
        return true;
    }
    return true;
}

// ---- families ---------------------------------------------------------------------------

void RegisterFamily(const Family& family)
{
    families()[family.id] = family;
}

void RegisterDefFamily(const GroupDef& def)
{
    RegisterGroupDef(def);
    const std::string id = def.id;
    Family f;
    f.id = id;
    if (!def.readCommand.empty()) {
        // The lambdas capture the id, not the pointer, so after ClearFamilies they find nothing
        // and return false. Read is set only when there is a read command, and validate and write
        // only when there is a write prefix.
        f.read = [id](ExchangeLog* form, bool fromDevice, const std::string& text) {
            const GroupDef* s = FindGroupDef(id);
            return s && ReadGroup(*s, form, fromDevice, text);
        };
    }
    if (!def.writePrefix.empty()) {
        f.validate = [id]() {
            const GroupDef* s = FindGroupDef(id);
            return s && ValidateGroup(*s);
        };
        f.write = [id](ExchangeLog* form) {
            const GroupDef* s = FindGroupDef(id);
            return s && WriteGroup(*s, form);
        };
    }
    RegisterFamily(f);
}

const Family* FindFamily(const std::string& id)
{
    auto it = families().find(id);
    return it == families().end() ? nullptr : &it->second;
}

void ClearFamilies()
{
    // Pointers obtained earlier from FindFamily or FindGroupDef no longer point into these maps.
    families().clear();
    defs().clear();
    GroupWriteCommands().clear();
}

} // namespace conf
