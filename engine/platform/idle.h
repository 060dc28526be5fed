#pragma once

// Long operations on the GUI thread (waits, transfers, long loops) call runIdle() between steps so that the
// program can keep its window responsive. The program installs an idle service that dispatches pending
// events; tests install their own or none. The engine itself never touches the event loop.
void runIdle();
