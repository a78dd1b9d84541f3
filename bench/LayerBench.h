#pragma once

// The start of a benchmark program that measures the layer offscreen: Qt's application, the
// layer's, then the benchmark's scene, made once and shared by every case.
#include "platform/application/Application.h"

#include <QByteArray>
#include <benchmark/benchmark.h>

#include <memory>

template <typename Scene> int RunLayerBenchmarks(int argc, char** argv, Scene*& scene) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TApplication application(argc, argv);
    application.Initialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    auto theScene = std::make_unique<Scene>();
    scene = theScene.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scene = nullptr;
    return 0;
}
