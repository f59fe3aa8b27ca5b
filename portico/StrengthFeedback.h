#pragma once
// What a password field with image feedback shows for a strength score: the level picture
// and the advice sentence.
namespace Tresora::UI {

struct StrengthFeedback {
    int bitmap;
    const char* advice;
};

// The tests run in this order: 666 (common), below 0, 0-9, 10-19, 20-29, 40 and above, 30-39.
StrengthFeedback FeedbackForScore(int score);

}  // namespace Tresora::UI
