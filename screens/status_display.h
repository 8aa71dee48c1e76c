// The status display of a game: the bar along the bottom of the screen (stage,
// lives, chaser ghosts, time and score) and the blinking time warnings. It owns
// the game timer: its update counts TimeLeft down and, when the time is up,
// freezes the world and plays the results sequence (results.cpp). When the goal
// door has closed it fades the screen to black and asks for the next stage.
//
// One instance at most (StatusDispAlive); it lives until the scene teardown.
#pragma once

#include <cstdint>

#include "shell/task.h"

// KorbStatusDispTask::state.
enum ResultsPhase : int32_t {
  ResultsGameOver = -1,   // the game-over screen shows the score; the bar stops
  ResultsNone = 0,        // normal play (and the goal fade-out)
  ResultsLifeBonus = 1,   // panels slide to the middle, lives x stage x 10000 paid
  ResultsSpeedBonus = 2,  // one growing step per speed level
  ResultsFinal = 3,       // the final score, then the prompt
  ResultsLeaving = 4,     // everything fades out, the title is requested
};

// Set while a status display exists (constructor to destructor).
extern bool StatusDispAlive;

class KorbStatusDispTask : public Character {
 public:
  // Registers in GroupGeneral (draw layer 18) and sets StatusDispAlive.
  KorbStatusDispTask();
  ~KorbStatusDispTask() override;
  void Draw() override;
  void Update() override;
  // Normal operation (also during the ready prompt, a miss and a pause) runs
  // Update; after the time-out the results run here.
  void FrozenUpdate() override;

  // Unless TimerRunning is clear or no time is left: TimeLeft - 1, with the
  // warnings at 2:00, 1:00 and 0:10. Then, always, the time texts.
  void TickTimer();

  int32_t overlayAlpha = 0;  // black over the whole screen (goal fade-out, results)
  int32_t scoreX = 396;      // top-left of the score digits
  int32_t scoreY = 272;
  int32_t stageX = 0;  // top-left of the stage panel
  int32_t stageY = 272;
  int32_t livesX = 64;  // top-left of the lives panel
  int32_t livesY = 272;
  int32_t hudAlpha = 255;
  int32_t ghostCountAlpha = 255;  // multiplied with hudAlpha
  int32_t bonusRowAlpha = 0;      // the life-bonus row of the results
  int32_t recordShown = 0;        // the new-record label may blink while > 0 (results)
  int32_t lifeBonusLeft = 0;
  int32_t speedBonusStep = 0;  // the last speed-bonus step paid
  int32_t lifeBonusTotal = 0;
  bool showPrompt = false;
  int32_t timeBanner = -1;  // warning shown: 2, 1 or 0 whole minutes left; -1 none
  int32_t nextBonusFrame = 50;
  char16_t timeText[24] = {};    // "m:ss"
  char16_t tenthsText[14] = {};  // ".t"

 private:
  // One update of the results phases 1 to 4 (results.cpp).
  void StepResults();
  void StepLifeBonus(int32_t n);
  void StepSpeedBonus(int32_t n);
  void StepFinal(int32_t n);
  void StepLeaving(int32_t n);
  // The pictures the results add to the bar (results.cpp).
  void DrawRecordLabel(int x, int y) const;
  void DrawFinalScore() const;
  void DrawBonusRow() const;
};

// Creates the status display unless one exists: the new-game scene build, and
// the player on its first update of every stage (the teardown of the previous
// stage deleted the old one).
void EnsureStatusDisplay();

// StatusDispAlive and GameOverShown back to their program-start values (tests
// run many games in one process).
void ResetHudState();

// Draws a score in 8 positions with grey leading zeros and white digits.
void DrawScoreDigits(int32_t score, int x, int y);
