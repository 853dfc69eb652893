#pragma once
// State window of an archive (TFormIndex): base address, record size, number
// of records, last index and the time of the last record (summer hour added).
#include "archrec.h"

#include <QDialog>

class QLabel;

namespace svc {

class TFormIndex : public QDialog {
    Q_OBJECT
public:
    // kind: 1 hourly, 2 daily, 3 diagnostics, 4 interventions, 5 sessions, 6 tags.
    TFormIndex(uint8_t kind, const ArchiveState& state, QWidget* parent = nullptr);
    QLabel* panel(int n) const;   // Panel2..Panel6

private:
    QLabel* m_panels[7] = {};
};

} // namespace svc
