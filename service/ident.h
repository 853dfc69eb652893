#pragma once
// Identification of the controller: the three texts of block 10 (serial
// number, program name, build number, 64-byte fields) and the three times of
// block 11; the identification window "Идентификация контроллера".
#include "identtexts.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;

namespace svc {

class TFormIdent : public QDialog {
    Q_OBJECT
public:
    TFormIdent(const IdentTexts& texts, const uint32_t times[3], QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

} // namespace svc
