#pragma once

// The one main of the Qt Test programs, as QTEST_MAIN is Qt's: the offscreen platform unless told
// otherwise, so that the pixels the tests probe come from the same fonts and rasteriser everywhere;
// then the application the test runs under, for the whole process; then the test, with the command
// line's options, which stay Qt Test's.
//
//   TRAINER_TEST_MAIN(TestClass, testmain::Layer)  the layer's application object, as a program of the
//                                                layer makes it
//   TRAINER_TEST_MAIN(TestClass, TrainerRun)       the trainer as its start makes it, with its main window
//                                                and settings dialog (tests/TrainerRun.h)
//   TRAINER_TEST_MAIN(TestClass, QApplication)     Qt's application alone, across the trainers its cases
//                                                make (TrainerRun)
//   TRAINER_TEST_MAIN(TestClass, testmain::None)   nothing: the test makes its applications itself
//
// A third argument, testmain::accessible, registers the accessibility interfaces right after the
// application is made, as the program's start does, for a test that reads them.

#include "platform/Platform.h"
#include "platform/accessibility/Accessibility.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <type_traits>

namespace testmain {

// The layer's application object, which makes Qt's, initialised as a program's start does.
class Layer {
public:
    Layer(int, char** argv)
        : application(1, argv) { // the test's options are no program arguments
        application.Initialize();
    }

private:
    TApplication application;
};

struct None {};

enum Accessibility { plain, accessible };

template <class Test, class Host> int Run(int argc, char** argv, Accessibility accessibility = plain) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt's applications take the command line (and keep its count by reference); the layer's hosts
    // take no option of it.
    auto host = [&] {
        if constexpr (std::is_constructible_v<Host, int&, char**>) {
            return std::make_unique<Host>(argc, argv);
        } else {
            return std::make_unique<Host>();
        }
    }();
    if (accessibility == accessible) {
        InstallAccessibility();
    }
    Test test; // goes before its host
    return QTest::qExec(&test, argc, argv);
}

} // namespace testmain

#define TRAINER_TEST_MAIN(TestClass, Host, ...)                                                              \
    int main(int argc, char** argv) {                                                                        \
        return testmain::Run<TestClass, Host>(argc, argv __VA_OPT__(, ) __VA_ARGS__);                        \
    }
