#include "ldimportdialog.h"

#include <QFileSystemModel>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

namespace ld {

// Shows folders and the files whose names match the entry's pattern.
class NameProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setPattern(const QString& wildcard)
    {
        m_re = QRegularExpression(QRegularExpression::wildcardToRegularExpression(wildcard),
                                  QRegularExpression::CaseInsensitiveOption);
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!fs)
            return true;
        const QModelIndex i = fs->index(row, 0, parent);
        return fs->isDir(i) || m_re.match(fs->fileName(i)).hasMatch();
    }

private:
    QRegularExpression m_re{QRegularExpression::wildcardToRegularExpression(QStringLiteral("*"))};
};

namespace {
// Qt's part of each entry lets every file through; NameProxy does the rest.
// The details are hidden, so the entry reads as its text alone.
QString qtFilter(ImportFileDialog::Entry e)
{
    return ImportFileDialog::entryText(e) + QStringLiteral(" (*)");
}
} // namespace

QString ImportFileDialog::entryText(Entry e)
{
    switch (e) {
    case Locators: return QStringLiteral("Локаторы");
    case Distribution: return QStringLiteral("Распределение");
    case Import: break;
    }
    return QStringLiteral("Импорт(*.*)");
}

QString ImportFileDialog::entryPattern(Entry e)
{
    switch (e) {
    case Locators: return QStringLiteral("Локаторы признаков*.ini");
    case Distribution: return QStringLiteral("Распределение признаков*.ini");
    case Import: break;
    }
    return QStringLiteral("*");
}

QString ImportFileDialog::entryFilterText(Entry e)
{
    return e == Import ? entryText(e) : entryText(e) + QStringLiteral(" (") + entryPattern(e) + QLatin1Char(')');
}

ImportFileDialog::ImportFileDialog(QWidget* parent, const QString& title, const QString& folder, Entry entry)
    : QFileDialog(parent, title, folder)
{
    setObjectName(QStringLiteral("odPost"));
    // The dialog's own widgets: a proxy model works only with them.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::HideNameFilterDetails);
    setOption(QFileDialog::ReadOnly);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    m_proxy = new NameProxy(this);
    setProxyModel(m_proxy);
    setNameFilters({qtFilter(Import), qtFilter(Locators), qtFilter(Distribution)});
    // The entry the operator picks: told with or without its details.
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& f) {
        for (Entry e : {Import, Locators, Distribution})
            if (f == qtFilter(e) || f == entryText(e))
                applyEntry(e);
    });
    selectEntry(entry);
}

void ImportFileDialog::selectEntry(Entry e)
{
    selectNameFilter(qtFilter(e));
    applyEntry(e);
}

void ImportFileDialog::applyEntry(Entry e)
{
    m_entry = e;
    m_proxy->setPattern(entryPattern(e));
}

} // namespace ld
