#pragma once
#include <QMainWindow>

class TReadPortForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TReadPortForm(QWidget* parent = nullptr);
};
