#pragma once

#include <QString>

#include <array>

// One question of a list: five texts and two numbers, in the order in which
// they are stored.
struct QuestionRecord {
    QString question;
    std::array<QString, 4> answers;
    double correct = 0;    // number of the correct answer, 1 to 4
    double difficulty = 0; // 1 to 15, also the prize level

    bool operator==(const QuestionRecord&) const = default;
};

// Strings move by their bytes, so a list of records grows with a reallocation.
Q_DECLARE_TYPEINFO(QuestionRecord, Q_RELOCATABLE_TYPE);
