/*
 * Sends each configurator message through the session's UserGate. Every function fills a
 * BoxRequest (source tag, title, text, kind, owner and buttons) and hands it to ask, which gives a
 * fixed answer when no gate is set. Titles come from BoxTitle by kind, or from ProgramTitle for
 * plain boxes. ShowWriteError also reports to the settings form when one exists.
 */
#include "messagegates.h"

#include "allparams.h"
#include "session.h"
#include "settingsview.h"

namespace conf {

namespace {

BoxAnswer ask(UserGate* gate, const BoxRequest& req)
{
    // Without a gate a Yes/No box answers No, so ShowConfirmDialog returns false; any other box
    // answers Ok.
    if (!gate)
        return req.buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
    return gate->Ask(req);
}

// The buttons keep BoxRequest's default; only ShowConfirmDialog sets Yes/No.
BoxRequest kindBox(BoxKind kind, const QString& text, BoxOwner owner)
{
    BoxRequest req;
    req.source = QStringLiteral("MessageDlg");
    req.title = BoxTitle(kind);
    req.text = text;
    req.kind = kind;
    req.owner = owner;
    return req;
}

} // namespace

QString ProgramTitle() { return QStringLiteral("Vaxo Configurator"); }

QString BoxTitle(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Error: return QStringLiteral("Ошибка");
    case BoxKind::Info: return QStringLiteral("Информация");
    case BoxKind::Question: return QStringLiteral("Подтверждение");
    case BoxKind::Warning: return QStringLiteral("Предупреждение");
    // A plain box, like any value outside the listed kinds, takes the program title.
    case BoxKind::Plain: break;
    }
    return ProgramTitle();
}

void ShowKindBox(Session& s, BoxKind kind, const QString& text, BoxOwner owner)
{
    ask(s.gate, kindBox(kind, text, owner));
}

void ShowErrorDialog(Session& s, const QString& text) { ShowKindBox(s, BoxKind::Error, text); }

void ShowInfoDialog(Session& s, const QString& text) { ShowKindBox(s, BoxKind::Info, text); }

bool ShowConfirmDialog(Session& s, const QString& text)
{
    BoxRequest req = kindBox(BoxKind::Question, text, BoxOwner::Active);
    req.buttons = BoxButtons::YesNo;
    req.yesIsDefault = true;
    return ask(s.gate, req) == BoxAnswer::Yes;
}

void ShowPlainMessage(UserGate* gate, const QString& text)
{
    BoxRequest req;
    req.source = QStringLiteral("QMessageBox");
    req.title = ProgramTitle();
    req.text = text;
    req.kind = BoxKind::Plain;
    ask(gate, req);
}

void ShowAccessError(Session& s, const QString& text)
{
    BoxRequest req;
    req.source = QStringLiteral("MessageBoxA");
    req.title = QStringLiteral("Ошибка доступа к элементу по имени");
    req.text = text;
    req.kind = BoxKind::Error;
    ask(s.gate, req);
}

void LastTryMessageDlg(Session& s, bool lastTry, const QString& text)
{
    // Earlier passes show nothing, and the last one shows its box with no owner window.
    if (lastTry)
        ShowKindBox(s, BoxKind::Error, text, BoxOwner::None);
}

void ShowWriteError(Session& s, const QString& text)
{
    // The form's error line and the box are independent: the box depends only on TypeMes, and it
    // belongs to the form when there is one.
    if (s.form)
        s.form->ShowValidationError(text);
    if (s.program.TypeMes == 1)
        ShowKindBox(s, BoxKind::Error, text, s.form ? BoxOwner::SettingsForm : BoxOwner::None);
}

void FocusParamControl(Session& s, const std::string& name)
{
    // The parameter must be registered before the form is asked to focus it.
    if (s.form && s.Params().Find(name))
        s.form->FocusParam(name);
}

int ShowCancelMessage(Session& s)
{
    ShowErrorDialog(s, CancelText(s));
    // It always returns 0, so a caller can return its result directly.
    return 0;
}

} // namespace conf
