#pragma once

#include <array>

class String;
class Task;
class TBrush;
class TPen;
class TScrollBox;
class TShape;

// One run of a test: the cards in the work region, added one at a time at a pitch of 130 pixels with
// a dotted line between neighbours, and the counts of right and wrong answers.
class Test {
public:
    static constexpr int slotCount = 100;
    static constexpr int pitch = 130;

    // Makes the first card, focuses it and scrolls to it. A tasksTotal above the slots is limited
    // to slotCount, a negative one counts as 0 (no card at all).
    Test(TScrollBox* workRegion, int originLeft, int originTop, int tasksTotal, int termsPerSide, int range);
    ~Test();
    Test(const Test&) = delete;
    Test& operator=(const Test&) = delete;

    // Adds, focuses and scrolls to the next card; false when all tasksTotal cards exist.
    bool AddNextTask();
    // Judges the newest card and counts it, then adds the next one or has the main window end the test.
    void AnswerCurrent();
    int GetWrongCount() const;
    int GetRightCount() const;

    TScrollBox* workRegion = nullptr; // not owned; parent and owner of every card and separator
    int originLeft = 0;               // of the first card, in the region's content
    int originTop = 0;
    int termsPerSide = 0;
    int tasksTotal = 0;
    int range = 0;
    int rightCount = 0;
    int wrongCount = 0;
    int createdCount = 0;
    // What a screen reader says of an answered card: "Верно." or "Неверно, x = -4."
    String VerdictOf(int card) const;

    std::array<Task*, slotCount> tasks{};        // 0 .. createdCount - 1 are filled
    std::array<TShape*, slotCount> separators{}; // the line above card k, 1 .. createdCount - 1
    TPen* separatorPen = nullptr;
    TBrush* separatorBrush = nullptr;
};
