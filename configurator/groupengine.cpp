#include "groupengine.h"

#include <QMessageBox>
#include <cmath>

#include "allparams.h"
#include "confstate.h"
#include "items.h"
#include "msgservice.h"
#include "parsers.h"
#include "smalldialogs.h"
#include "transport.h"

std::map<std::string, PendingWrite>& GroupWriteCommands()
{
    static std::map<std::string, PendingWrite> pending;
    return pending;
}

namespace {

std::map<std::string, GroupSpec>& specs()
{
    static std::map<std::string, GroupSpec> s;
    return s;
}

std::map<std::string, Family>& families()
{
    static std::map<std::string, Family> f;
    return f;
}

QByteArray bytes(const std::string& s) { return QByteArray::fromStdString(s); }

void accessErrorBox(const QString& text)
{
    vax::MsgRequest req;
    req.source = QStringLiteral("MessageBoxA");
    req.title = QStringLiteral("Ошибка доступа к элементу по имени");
    req.text = text;
    req.icon = vax::MsgIcon::Error;
    req.buttons = QMessageBox::Ok;
    vax::MessageService::ask(nullptr, req);
}

// The read-back a writer runs: the wrapper of the spec named by readBackId,
// or of the spec itself.
bool readBack(const GroupSpec& spec, TReadPortForm* form)
{
    const GroupSpec* target = &spec;
    if (!spec.readBackId.empty()) {
        if (const GroupSpec* s = FindGroupSpec(spec.readBackId))
            target = s;
    }
    if (target->readCommand.empty())
        return false;
    return ReadGroup(*target, form, true, std::string());
}

} // namespace

// ---- specs -------------------------------------------------------------------

const ParamSpec* GroupSpec::param(const std::string& name) const
{
    for (const ParamSpec& p : params) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

std::vector<std::string> GroupSpec::validationNames() const
{
    if (!validateOrder.empty())
        return validateOrder;
    std::vector<std::string> out;
    for (const ParamSpec& p : params) {
        if (p.load == LoadOp::Load)
            out.push_back(p.name);
    }
    return out;
}

std::vector<std::string> GroupSpec::verifyNames() const
{
    return verifyOrder.empty() ? validationNames() : verifyOrder;
}

void RegisterGroupSpec(const GroupSpec& spec)
{
    specs()[spec.id] = spec;
}

const GroupSpec* FindGroupSpec(const std::string& id)
{
    auto it = specs().find(id);
    return it == specs().end() ? nullptr : &it->second;
}

// ---- messages ------------------------------------------------------------------

int ShowCancelMessage()
{
    ShowErrorDialog(CancelText());
    return 0;
}

std::int32_t CheckedIntValue(const std::string& name)
{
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

bool CheckedFloatValue(const std::string& name, double& value)
{
    PtrElementItem item = GetAllParams().Find(name);
    if (!item) {
        accessErrorBox(QStringLiteral("Не могу найти элемент по имени ") + QString::fromStdString(name));
        value = -1.0;
        return true;
    }
    auto* f = dynamic_cast<ItemFloat*>(item);
    if (!f) {
        accessErrorBox(QStringLiteral("Элемент по имени ") + QString::fromStdString(name)
                       + QStringLiteral(" не является классом ItemFloat !"));
        value = -1.0;
        return true;
    }
    if (f->IsEmpty())
        return false;
    value = f->value;
    return true;
}

int InputNumberBound()
{
    return DeviceProbed ? MaxInputNumber : 15;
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
            f->ShowValue();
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
    if (got != sent.intValue) {
        i->value = got;
        i->ConfirmValue();
        return 2;
    }
    if (i->value != sent.intValue) {
        i->value = sent.intValue;
        i->ShowValue();
    }
    i->ConfirmValue();
    return 0;
}

// ---- the four roles ------------------------------------------------------------------

bool ReadGroup(const GroupSpec& spec, TReadPortForm* form, bool fromDevice, const std::string& text)
{
    if (!fromDevice && !spec.fileReadRetries)
        return ReadGroupOnce(spec, form, false, text);
    for (int pass = 0; pass < 3; ++pass) {
        if (spec.wrapperSetsLastTry)
            LastTry = pass == 2 ? 1 : 0;
        if (ReadGroupOnce(spec, form, fromDevice, text))
            return true;
        if (UserCancelled)
            return false;
    }
    return false;
}

bool ReadGroupOnce(const GroupSpec& spec, TReadPortForm* form, bool fromDevice, const std::string& text)
{
    const std::string source = fromDevice ? std::string() : text;
    if (fromDevice) {
        SetSendBuffer(bytes(std::string(ReadPrefix) + spec.readCommand + "\r"));
        const uint8_t r = Exchange(form, bytes(spec.readCommand), bytes(spec.marker), spec.partialOk);
        if (r == 0) {
            if (UserCancelled)
                ShowCancelMessage();
            else
                LastTryMessageDlg(spec.readFailText);
            return false;
        }
        if (r == 2 && spec.partialClearsParams) {
            // Only the partial marker came: the group's fields are not in
            // this reply.
            for (const ParamSpec& p : spec.params) {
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
    for (const ParamSpec& p : spec.params) {
        PtrElementItem item = GetAllParams().Find(p.name);
        if (!item) {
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
            if (!item->LoadFromText(source)) {
                if (!p.parseText.isEmpty())
                    LastTryMessageDlg(p.parseText);
                return false;
            }
            if (spec.afterLoad)
                spec.afterLoad(*item, fromDevice);
            break;
        }
    }
    return true;
}

bool ValidateGroup(const GroupSpec& spec)
{
    PendingWrite& pending = GroupWriteCommands()[spec.id];
    pending.clear();
    if (spec.beforeValidate && !spec.beforeValidate())
        return false;
    AllParamsClass& params = GetAllParams();
    for (const std::string& name : spec.validationNames()) {
        const ParamSpec* p = spec.param(name);
        PtrElementItem item = params.Find(name);
        if (!item) {
            ShowWriteError(p ? p->inputText : QStringLiteral("Не могу найти элемент по имени ") + QString::fromStdString(name));
            return false;
        }
        const std::size_t before = pending.command.size();
        if (!item->CollectForWrite(pending.command)) {
            ShowWriteError(p ? p->inputText : QString());
            return false;
        }
        RecordSent(pending, *item, before);
        if (!p)
            continue;
        if (p->hasRange) {
            const double lo = p->loFn ? p->loFn() : p->lo;
            const double hi = p->hiFn ? p->hiFn() : p->hi;
            bool bad = false;
            if (item->Kind() == KindFloat) {
                double v = 0.0;
                if (CheckedFloatValue(name, v))
                    bad = v < lo || v > hi;
            } else {
                const std::int32_t v = CheckedIntValue(name);
                bad = v != ItemNoValue && (double(v) < lo || double(v) > hi);
            }
            if (bad) {
                FocusParamControl(name);
                if (p->rangeInErrorBox)
                    ShowErrorDialog(p->rangeText);
                else
                    ShowWriteError(p->rangeText);
                return false;
            }
        }
        if (p->extraCheck && !p->extraCheck())
            return false;
    }
    if (spec.afterValidate && !spec.afterValidate())
        return false;
    if (!pending.command.empty()) {
        pending.command = spec.writePrefix + pending.command + "\r";
        pending.echoKey = params.LastKey;
    }
    return true;
}

bool WriteGroup(const GroupSpec& spec, TReadPortForm* form)
{
    PendingWrite& pending = GroupWriteCommands()[spec.id];
    if (pending.command.empty())
        return true;
    SetSendBuffer(bytes(pending.command));
    const uint8_t r = Exchange(form, bytes(pending.echoKey), bytes(spec.writeMarker), false);
    const bool mayReadBack = spec.ending != WriteEnding::NoReadBack;
    if (r == 0) {
        if (UserCancelled) {
            ShowCancelMessage();
            return false;
        }
        ShowErrorDialog(spec.writeFailText);
        if (mayReadBack && !SettingsFromFile)
            readBack(spec, form);
        return false;
    }
    // Verify exactly what this command sent, in the verify order.
    bool mismatch = false;
    for (const std::string& name : spec.verifyNames()) {
        for (const SentValue& s : pending.sent) {
            if (s.name != name)
                continue;
            const int v = VerifySent(s);
            const ParamSpec* p = spec.param(name);
            if (v == 1) {
                mismatch = true;
                if (p && !p->writeMissingText.isEmpty())
                    ShowErrorDialog(p->writeMissingText);
            } else if (v == 2) {
                mismatch = true;
                if (p && !p->writeDiffersText.isEmpty())
                    ShowErrorDialog(p->writeDiffersText);
            }
            break;
        }
    }
    switch (spec.ending) {
    case WriteEnding::ReturnReadBack:
        if (mismatch && !SettingsFromFile)
            return readBack(spec, form);
        return true;
    case WriteEnding::TrueAfterReadBack:
        if (mismatch && !SettingsFromFile)
            readBack(spec, form);
        return true;
    case WriteEnding::AlwaysReadBack:
        if (!SettingsFromFile)
            readBack(spec, form);
        return true;
    case WriteEnding::AlwaysReadBackReturn:
        return readBack(spec, form);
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

void RegisterSpecFamily(const GroupSpec& spec)
{
    RegisterGroupSpec(spec);
    const std::string id = spec.id;
    Family f;
    f.id = id;
    if (!spec.readCommand.empty()) {
        f.read = [id](TReadPortForm* form, bool fromDevice, const std::string& text) {
            const GroupSpec* s = FindGroupSpec(id);
            return s && ReadGroup(*s, form, fromDevice, text);
        };
    }
    f.validate = [id]() {
        const GroupSpec* s = FindGroupSpec(id);
        return s && ValidateGroup(*s);
    };
    f.write = [id](TReadPortForm* form) {
        const GroupSpec* s = FindGroupSpec(id);
        return s && WriteGroup(*s, form);
    };
    RegisterFamily(f);
}

const Family* FindFamily(const std::string& id)
{
    auto it = families().find(id);
    return it == families().end() ? nullptr : &it->second;
}

void ClearFamilies()
{
    families().clear();
    specs().clear();
    GroupWriteCommands().clear();
}
