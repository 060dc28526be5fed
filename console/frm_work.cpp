#include "console/frm_work.h"

TFrm_work::TFrm_work(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TFrm_work"));
    setWindowTitle(QStringLiteral("主窗口"));
    resize(924, 632);
    setMinimumSize(480, 320);
}
