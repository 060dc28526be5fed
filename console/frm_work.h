#pragma once

#include <QMainWindow>

// The main window of the program: plan tree, pending rows, log views and run controls.
class TFrm_work : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrm_work(QWidget *parent = nullptr);
};
