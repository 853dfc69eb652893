#include "groupengine.h"

#include "allparams.h"
#include "items.h"
#include "messagegates.h"
#include "parsers.h"
#include "session.h"
#include "transport.h"

namespace conf {

std::map<std::string, PendingWrite>& GroupWriteCommands(Session& s) { return s.write.pendingWrites; }

namespace {

QByteArray bytes(const std::string& s) { return QByteArray::fromStdString(s); }

// The read-back a writer runs: the wrapper of the group definition named by readBackId,
// or of the group definition itself.
bool readBack(Session& s, const GroupDef& def)
{
    const GroupDef* target = &def;
    if (!def.readBackId.empty()) {
        if (const GroupDef* d = FindGroupDef(s, def.readBackId))
            target = d;
    }
    if (target->readCommand.empty())
        return false;
    return ReadGroup(s, *target, true, std::string());
}

// Shows a value the controller confirmed after a read-back had cleared or
// changed it: the value on its control, and the enable box ticked.
void showSentValue(BaseElementItem& item)
{
    item.ShowValue();
    item.TickEnableBox(true);
}

} // namespace

// ---- defs -------------------------------------------------------------------

const GroupParam* GroupDef::param(const std::string& name) const
{
    for (const GroupParam& p : params) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

std::vector<std::string> GroupDef::validationNames() const
{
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
    return k == 0 ? def.id : def.id + "#" + std::to_string(k + 1);
}

bool AcceptMissingAlways(const BaseElementItem& /*item*/, const SentValue& /*sent*/) { return true; }

bool AcceptMissingIfLoadedFromFile(const BaseElementItem& item, const SentValue& /*sent*/)
{
    return item.LoadedFromFile();
}

GroupDef NewGroupDef(const std::string& letters, const std::string& fieldLetters)
{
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

// ---- messages ------------------------------------------------------------------

std::int32_t CheckedIntValue(Session& s, const std::string& name)
{
    PtrElementItem item = s.Params().Find(name);
    if (!item) {
        ShowAccessError(s, QStringLiteral("Не могу найти элемент по имени ") + QString::fromStdString(name));
        return -1;
    }
    auto* i = dynamic_cast<ItemInt*>(item);
    if (!i) {
        ShowAccessError(s, QStringLiteral("Элемент по имени ") + QString::fromStdString(name)
                               + QStringLiteral(" не является классом ItemInt !"));
        return -1;
    }
    return i->value;
}

int InputNumberBound(const Session& s)
{
    return s.link.DeviceProbed ? s.link.MaxInputNumber : 15;
}

// ---- sent values -----------------------------------------------------------------

void RecordSent(PendingWrite& pending, BaseElementItem& item, std::size_t before)
{
    if (pending.command.size() <= before)
        return;
    SentValue s;
    s.name = item.Name();
    const std::string piece = pending.command.substr(before);
    s.text = piece.size() >= item.ReplyKey().size() ? piece.substr(item.ReplyKey().size()) : piece;
    if (auto* f = dynamic_cast<ItemFloat*>(&item)) {
        s.isFloat = true;
        s.floatValue = f->value;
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

int VerifySent(Session& s, const SentValue& sent)
{
    const ParseSource reply = ReplySource(s);
    PtrElementItem item = s.Params().Find(sent.name);
    if (!item)
        return 1;
    if (sent.isFloat) {
        auto* f = dynamic_cast<ItemFloat*>(item);
        double got = 0.0;
        int echoDecimals = 0;
        if (!ParseRealAsWritten(item->ReplyKey(), got, echoDecimals, reply))
            return 1;
        if (!f)
            return 0;
        // What the controller was known to hold before this write: a cut
        // echo showing it may be a refusal.
        const std::optional<double> previous =
            f->HasConfirmedValue() ? std::optional<double>(f->ConfirmedValue()) : std::nullopt;
        if (!EchoConfirms(sent.text, got, echoDecimals, previous)) {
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
    if (!ParseIntField(item->ReplyKey(), got, reply))
        return 1;
    if (!i)
        return 0;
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

Fetched fetchForCheck(Session& s, const std::string& name, bool isFloat, double& v)
{
    PtrElementItem item = s.Params().Find(name);
    if (!item) {
        ShowAccessError(s, QStringLiteral("Не могу найти элемент по имени ") + QString::fromStdString(name));
        return Fetched::AccessFailed;
    }
    if (isFloat) {
        auto* f = dynamic_cast<ItemFloat*>(item);
        if (!f) {
            ShowAccessError(s, QStringLiteral("Элемент по имени ") + QString::fromStdString(name)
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
        ShowAccessError(s, QStringLiteral("Элемент по имени ") + QString::fromStdString(name)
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
    return p.rangeTextFn ? p.rangeTextFn(lo, hi) : p.rangeText;
}

// A validation failure of one parameter: in its own error box, or on the
// form's error label (after focusing its control when `focus`).
void reportInvalid(Session& s, const GroupParam* p, const QString& text, const std::string& name, bool focus)
{
    if (p && p->ownErrorBox) {
        ShowErrorDialog(s, text);
        return;
    }
    if (focus)
        FocusParamControl(s, name);
    ShowWriteError(s, text);
}

// The write-missing text of a parameter, with the controller's own error
// line when the parameter quotes one and the reply has it.
QString writeMissingText(const Session& s, const GroupParam& p)
{
    if (p.writeMissingQuote.isEmpty())
        return p.writeMissingText;
    const QString line = ReplyLineText(p.writeMissingQuote, ReplyText(s));
    if (line.isEmpty())
        return p.writeMissingText;
    return p.writeMissingText + QStringLiteral(" Получена ошибка: \"") + line + QStringLiteral("\".");
}

} // namespace

bool ReadGroup(Session& s, const GroupDef& def, bool fromDevice, const std::string& text)
{
    // A file text read once is no last try: a file read fails the whole
    // load, and the load's caller says so. (A load reads group R first, which
    // passes three times over the same text: it ends on its first pass, or
    // the load ends.)
    if (!fromDevice && !def.fileReadRetries)
        return ReadGroupOnce(s, def, false, text, false);
    for (int pass = 0; pass < 3; ++pass) {
        const bool lastTry = pass == 2;
        if (ReadGroupOnce(s, def, fromDevice, text, lastTry))
            return true;
        if (s.exchange.UserCancelled)
            return false;
    }
    return false;
}

bool ReadGroupOnce(Session& s, const GroupDef& def, bool fromDevice, const std::string& text, bool lastTry)
{
    if (fromDevice && def.readCommand.empty()) {
        qWarning("ReadGroupOnce: %s has no read command", def.id.c_str());
        return false;
    }
    if (fromDevice) {
        SetSendBuffer(s, bytes(std::string(ReadPrefix) + def.readCommand + "\r"));
        const uint8_t r = Exchange(s, bytes(def.readCommand), bytes(def.marker), def.partialOk);
        if (r == 0) {
            if (s.exchange.UserCancelled)
                ShowCancelMessage(s);
            else if (def.readFailDirect)
                ShowErrorDialog(s, def.readFailText);
            else
                LastTryMessageDlg(s, lastTry, def.readFailText);
            return false;
        }
        if (r == 2 && def.partialClearsParams) {
            // Only the partial marker came: the group's fields are not in
            // this reply.
            for (const GroupParam& p : def.params) {
                if (PtrElementItem item = s.Params().Find(p.name)) {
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
    // Taken after the exchange: the reply is the one just received.
    const ParseSource source = fromDevice ? ReplySource(s) : FileSource(text, s.gate);
    for (const GroupParam& p : def.params) {
        PtrElementItem item = s.Params().Find(p.name);
        if (!item) {
            if (p.load == LoadOp::Load) {
                LastTryMessageDlg(s, lastTry, p.parseText);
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
            if (!item->LoadFromText(source)) {
                // A value may stand in for the missing field (an annotation
                // line of the reply): the item takes it as the controller's.
                auto* i = dynamic_cast<ItemInt*>(item);
                const std::optional<std::int32_t> stand = p.missingOnRead ? p.missingOnRead(source) : std::nullopt;
                if (!i || !stand) {
                    if (!p.parseText.isEmpty())
                        LastTryMessageDlg(s, lastTry, p.parseText);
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

bool ValidateGroup(Session& s, const GroupDef& def)
{
    const std::vector<WriteCommand> commands = def.writeCommands();
    for (std::size_t k = 0; k < commands.size(); ++k)
        s.write.pendingWrites[PendingKey(def, k)].clear();
    if (def.beforeValidate)
        def.beforeValidate(s);
    AllParamsClass& params = s.Params();
    for (std::size_t k = 0; k < commands.size(); ++k) {
        PendingWrite& pending = s.write.pendingWrites[PendingKey(def, k)];
        // The reply key of the item that appended last: the write reply
        // must echo it.
        std::string echoKey;
        for (const std::string& name : commands[k].validateOrder) {
            const GroupParam* p = def.param(name);
            PtrElementItem item = params.Find(name);
            if (!item) {
                if (!p) {
                    ShowWriteError(s, QStringLiteral("Не могу найти элемент по имени ") + QString::fromStdString(name));
                    return false;
                }
                // An item that cannot be reached fails as a value outside its
                // bounds would (never as a value that passes).
                ShowAccessError(s, QStringLiteral("Не могу найти элемент по имени ") + QString::fromStdString(name));
                if (p->hasRange && !p->belowIsInputError) {
                    const double lo = p->loFn ? p->loFn(s) : p->lo;
                    const double hi = p->hiFn ? p->hiFn(s) : p->hi;
                    reportInvalid(s, p, rangeTextOf(*p, lo, hi), name, true);
                } else {
                    reportInvalid(s, p, p->inputText, name, false);
                }
                return false;
            }
            const std::size_t before = pending.command.size();
            if (!item->CollectForWrite(pending.command)) {
                reportInvalid(s, p, p ? p->inputText : QString(), name, false);
                return false;
            }
            if (pending.command.size() > before)
                echoKey = item->ReplyKey();
            if (!p) {
                RecordSent(pending, *item, before);
                continue;
            }
            // A value the form shows as not set is the controller's own:
            // it is kept, not checked.
            if (p->hasRange && !item->HeldNotSet()) {
                const double lo = p->loFn ? p->loFn(s) : p->lo;
                const double hi = p->hiFn ? p->hiFn(s) : p->hi;
                double v = 0.0;
                const Fetched f = fetchForCheck(s, name, item->Kind() == KindFloat, v);
                // An access failure fails the check: no stand-in value may
                // slip through a range that holds it.
                const bool below = f == Fetched::AccessFailed || (f == Fetched::Value && v < lo);
                if (below && p->belowIsInputError) {
                    reportInvalid(s, p, p->inputText, name, false);
                    return false;
                }
                if (below || (f == Fetched::Value && v > hi)) {
                    reportInvalid(s, p, rangeTextOf(*p, lo, hi), name, true);
                    return false;
                }
            }
            if (p->afterCheck)
                p->afterCheck(*item, pending.command, before);
            RecordSent(pending, *item, before);
        }
        if (!pending.command.empty()) {
            pending.command = def.writePrefix + pending.command + "\r";
            pending.echoKey = echoKey;
        }
    }
    return true;
}

bool WriteGroup(Session& s, const GroupDef& def)
{
    const std::vector<WriteCommand> commands = def.writeCommands();
    const bool mayReadBack = def.ending != WriteEnding::NoReadBack;
    bool sentAny = false;
    bool mismatch = false;
    for (std::size_t k = 0; k < commands.size(); ++k) {
        PendingWrite& pending = s.write.pendingWrites[PendingKey(def, k)];
        if (pending.command.empty())
            continue;
        sentAny = true;
        SetSendBuffer(s, bytes(pending.command));
        const uint8_t r = Exchange(s, bytes(pending.echoKey), bytes(def.writeMarker), false);
        if (r == 0) {
            if (s.exchange.UserCancelled) {
                ShowCancelMessage(s);
                return false;
            }
            ShowErrorDialog(s, def.writeFailText);
            if (mayReadBack && !s.values.SettingsFromFile)
                readBack(s, def);
            return false;
        }
        // Verify exactly what this command sent, in its verify order.
        for (const std::string& name : commands[k].verifyOrder) {
            for (const SentValue& sent : pending.sent) {
                if (sent.name != name)
                    continue;
                const int v = VerifySent(s, sent);
                const GroupParam* p = def.param(name);
                if (v == 1) {
                    PtrElementItem item = s.Params().Find(name);
                    if (p && p->missingOnWrite && item && p->missingOnWrite(*item, sent)) {
                        // Accepted: no message, no mismatch, and the value
                        // counts as the controller's (not sent again as a
                        // change).
                        item->ConfirmValue();
                        break;
                    }
                    mismatch = true;
                    if (p) {
                        const QString text = writeMissingText(s, *p);
                        if (!text.isEmpty())
                            ShowErrorDialog(s, text);
                    }
                } else if (v == 2) {
                    mismatch = true;
                    if (p && !p->writeDiffersText.isEmpty())
                        ShowErrorDialog(s, p->writeDiffersText);
                }
                break;
            }
        }
    }
    if (!sentAny)
        return true;
    switch (def.ending) {
    case WriteEnding::ReturnReadBack:
        if (mismatch && !s.values.SettingsFromFile)
            return readBack(s, def);
        return true;
    case WriteEnding::TrueAfterReadBack:
        if (mismatch && !s.values.SettingsFromFile)
            readBack(s, def);
        return true;
    case WriteEnding::AlwaysReadBack:
        if (!s.values.SettingsFromFile)
            readBack(s, def);
        return true;
    case WriteEnding::AlwaysReadBackReturn:
        return readBack(s, def);
    case WriteEnding::NoReadBack:
        return true;
    }
    return true;
}

// ---- families ---------------------------------------------------------------------------

void RegisterFamily(Session& s, const Family& family)
{
    s.groups.families[family.id] = family;
}

void RegisterDefFamily(Session& s, const GroupDef& def)
{
    s.groups.defs[def.id] = &def;
    const std::string id = def.id;
    Family f;
    f.id = id;
    if (!def.readCommand.empty()) {
        f.read = [id](Session& s, bool fromDevice, const std::string& text) {
            const GroupDef* d = FindGroupDef(s, id);
            return d && ReadGroup(s, *d, fromDevice, text);
        };
    }
    if (!def.writePrefix.empty()) {
        f.validate = [id](Session& s) {
            const GroupDef* d = FindGroupDef(s, id);
            return d && ValidateGroup(s, *d);
        };
        f.write = [id](Session& s) {
            const GroupDef* d = FindGroupDef(s, id);
            return d && WriteGroup(s, *d);
        };
    }
    RegisterFamily(s, f);
}

const Family* FindFamily(const Session& s, const std::string& id)
{
    auto it = s.groups.families.find(id);
    return it == s.groups.families.end() ? nullptr : &it->second;
}

const GroupDef* FindGroupDef(const Session& s, const std::string& id)
{
    auto it = s.groups.defs.find(id);
    return it == s.groups.defs.end() ? nullptr : it->second;
}

void ClearFamilies(Session& s)
{
    s.groups.families.clear();
    s.groups.defs.clear();
    s.write.pendingWrites.clear();
}

} // namespace conf
