// The values the filter commands' dialogs hold: what a command sets before showing one, and
// what the user chose when it ends with OK.
#pragma once

#include "engine/core/DibImage.h"

#include <cstdint>
#include <string>

namespace engine {

// One real value with its range; Unsharp Mask also takes an amount and a threshold.
struct COneValueFloatDlg {
    std::string title; // also what the dispatcher recognises the filter by
    float value = 1.0f;
    float minimum = 0.0f;
    float maximum = 10.0f;
    std::string label;
    int amount = 100;
    int amountMinimum = 0;
    int amountMaximum = 500;
    std::string amountLabel;
    int threshold = 100;
    int thresholdMinimum = 0;
    int thresholdMaximum = 500;
    std::string thresholdLabel;
};

// One or two integer values with their ranges.
struct CTwoValueDlg {
    std::string title; // also what the dispatcher recognises the filter by
    int value1 = 100;
    int minimum1 = 0;
    int maximum1 = 500;
    std::string label1;
    int value2 = 100;
    int minimum2 = 0;
    int maximum2 = 500;
    std::string label2;
};

struct CAddNoiseDlg {
    int level = 1;
    int type = 0;
};

struct CMotionBlurDlg {
    double angle = 45.0; // degrees
    int distance = 5;
    int type = 0; // 0 linear, 1 radial, any other zoom
};

// Emboss (mode 0) and Bump Map (mode 1).
struct CEmbossDlg {
    int mode = 0;
    int angle = 30;
    int height = 45;
    int depth = 20;
    int colour = 0; // Emboss: keep the colours
    int invert = 0; // Bump Map: invert the heights
    // Bump Map: 0 the image itself, 1 the clipboard image, any other the chosen map.
    int source = 0;
    const CDibImage* map = nullptr; // the chosen map (not owned)
};

} // namespace engine
