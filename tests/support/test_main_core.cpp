// The main of the engine and run-pipeline test programs: a QCoreApplication, so these programs link no Qt
// Widgets and a widget that creeps into the engine or the pipeline fails their build.
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    prepareTestEnvironment();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
