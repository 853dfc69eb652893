#pragma once
#include <QMainWindow>

class TFormMainLd : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMainLd(QWidget* parent = nullptr);
};
