/*
 * Builds the window, wires it and only then creates it; destruction unwires it before deleting it.
 */
#include "support/workwindow.h"

#include "app/wiring.h"
#include "console/frm_work.h"

WorkWindow::WorkWindow() : m_window(std::make_unique<TFrm_work>())
{
    wireMainWindow(*m_window);
    m_window->createWindow();
}

WorkWindow::~WorkWindow()
{
    unwireMainWindow(*m_window);
    m_window.reset();
}
