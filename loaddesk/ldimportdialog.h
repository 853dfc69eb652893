#pragma once
// The file dialog in which the operator picks a flag-description file to
// import: three filter entries, "Импорт(*.*)" (all files), "Локаторы" and
// "Распределение". The last two name their files by a pattern with Cyrillic
// letters and a blank ("Локаторы признаков*.ini"), which Qt's own name
// filters cannot hold (they take Latin patterns separated by blanks); the
// dialog filters the names itself, case-insensitively, as Windows does.
#include <QFileDialog>

class QSortFilterProxyModel;

namespace ld {

class ImportFileDialog : public QFileDialog {
    Q_OBJECT
public:
    enum Entry { Import = 0, Locators = 1, Distribution = 2 };
    // Opens in `folder` on the filter entry given.
    ImportFileDialog(QWidget* parent, const QString& title, const QString& folder, Entry entry);

    // The entry shown and the file-name pattern it stands for ("*" for all).
    static QString entryText(Entry e);
    static QString entryPattern(Entry e);
    // The entry with its pattern, as "Локаторы (Локаторы признаков*.ini)".
    static QString entryFilterText(Entry e);
    void selectEntry(Entry e);
    Entry entry() const { return m_entry; }

private:
    void applyEntry(Entry e);
    Entry m_entry = Import;
    class NameProxy* m_proxy = nullptr;
};

} // namespace ld
