#pragma once
// Test helpers for the settings groups of tabs M and P: a parameter's group
// description, entries put into controls as the operator would, one range
// check, and one writer ending against the simulated controller.
#include "flowrig.h"

#include "groupmc.h"
#include "groupmf.h"
#include "groupmh.h"
#include "groupmhc.h"
#include "groupmhf.h"
#include "grouppd.h"
#include "grouppm.h"
#include "grouppq.h"
#include "grouppz.h"

namespace tabmp {

using namespace conf;
using namespace flow;

// The description (one command part or instance) that holds a parameter.
inline const GroupDef* DefOf(const QString& name)
{
    const std::string n = name.toStdString();
    const GroupSpec* g = GroupOfParam(n);
    if (!g)
        return nullptr;
    for (const GroupDef& d : g->defs) {
        if (d.param(n))
            return &d;
    }
    return nullptr;
}

// The group as the simulator stores it: the read command up to its point
// ("MF6", "MHP", "PQ").
inline QString SimGroup(const GroupDef& def)
{
    return QString::fromStdString(def.readCommand.substr(0, def.readCommand.find('.')));
}

// One writer ending's outcome: the writer's result and the requests it sent.
struct Ending {
    bool result = false;
    QList<QByteArray> requests;
};

// The cases of the tab M and P tests (flowrig.h), with their helpers.
class TabCases : public FlowCases {
public:
    // Short time-outs (see QuickFailures).
    void Quick(confsim::ConfSim& sim) { QuickFailures(sim, session()); }

    QChar FieldOf(const QString& name)
    {
        return session().Params().Find(name.toStdString())->FieldLetter();
    }

    // An entry as the operator makes it: an edit's text; for a list or radio
    // group the value (entry index + offset), an empty text for no selection;
    // for a check box "1" or "0".
    void Enter(const QString& name, const QString& entry)
    {
        const std::string n = name.toStdString();
        if (QCheckBox* box = Check(qPrintable(name + QStringLiteral("EnableCheckBox"))))
            box->setChecked(true);
        if (QLineEdit* e = FindEditByName(n, &form())) {
            e->setText(entry);
            return;
        }
        const ParamSpec* spec = GroupOfParam(n)->Param(n);
        const int index = entry.isEmpty() ? -1 : entry.toInt() - spec->b;
        if (QComboBox* c = Combo(qPrintable(name + QStringLiteral("ComboBox")))) {
            c->setCurrentIndex(index);
            return;
        }
        if (TRadioGroup* r = Radio(qPrintable(name + QStringLiteral("RadioGroup")))) {
            r->setItemIndex(index);
            return;
        }
        if (QCheckBox* b = Check(qPrintable(name + QStringLiteral("CheckBox"))))
            b->setChecked(entry == QStringLiteral("1"));
    }

    // Every pending write of a description, run together.
    QByteArray PendingOf(const GroupDef& def)
    {
        QByteArray out;
        for (std::size_t k = 0; k < def.writeCommands().size(); ++k)
            out += QByteArray::fromStdString(GroupWriteCommands(session())[PendingKey(def, k)].command);
        return out;
    }

    // Reads the parameter's group from a fresh controller, enters `entry` and
    // validates the group in write-all mode. `text` empty: the entry passes and
    // goes into the request as `sent` (when given); otherwise the validator
    // stops with exactly this text on the error label.
    void CheckEntry(const QString& name, const QString& entry, const QString& text, const QByteArray& sent = {})
    {
        const GroupDef* def = DefOf(name);
        QVERIFY2(def, qPrintable(name));
        QVERIFY(OpenDeviceLink(session()));
        QVERIFY(ReadGroup(session(), *def, true, std::string()));
        ClosePort(session());
        Enter(name, entry);
        SetWriteAllMode(session());
        form().ErrorLabel->clear();
        MessageService::clearHistory();
        const bool ok = ValidateGroup(session(), *def);
        if (text.isEmpty()) {
            QVERIFY2(ok, qPrintable(form().ErrorLabel->text()));
            if (!sent.isEmpty())
                QVERIFY2(PendingOf(*def).contains(sent), PendingOf(*def).constData());
        } else {
            QVERIFY(!ok);
            QCOMPARE(form().ErrorLabel->text(), QStringLiteral("Запись не выполнена! ") + text);
        }
        QVERIFY(Texts().isEmpty());
    }

    // One writer ending: reads the parameter's group, enters `entry` (the
    // controller keeps its own value when `refused`), validates in write-all
    // mode and writes, the settings marked as from a file or not, the read-back
    // answered or not. Returns the writer's result and the requests it sent.
    Ending RunEnding(Rig& rig, const QString& name, const QString& entry, bool refused, bool fromFile,
                            bool readBackFails)
    {
        Ending out;
        const GroupDef* def = DefOf(name);
        if (!def)
            return out;
        Quick(rig.sim);
        if (!OpenDeviceLink(session()) || !ReadGroup(session(), *def, true, std::string()))
            return out;
        if (refused)
            rig.sim.rejectWrites(SimGroup(*def), FieldOf(name));
        Enter(name, entry);
        SetWriteAllMode(session());
        if (!ValidateGroup(session(), *def))
            return out;
        const int before = rig.sim.requestCount();
        const int commands = int(def->writeCommands().size());
        if (readBackFails) {
            confsim::Faults f;
            for (int i = 1; i <= 9; ++i)   // three passes of three attempts
                f.failRequests.insert(before + commands + i);
            rig.sim.setFaults(f);
        }
        session().values.SettingsFromFile = fromFile;
        session().write.WriteInProgress = true;
        out.result = WriteGroup(session(), *def);
        session().values.SettingsFromFile = false;
        ClosePort(session());
        out.requests = rig.requests(before);
        return out;
    }
};

} // namespace tabmp
