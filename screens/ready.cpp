#include "screens/ready.h"

#include "map/map_info.h"
#include "platform/platform.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/text.h"

namespace {

constexpr int32_t kReadyLayer = 13;
constexpr int kPictureSize = 48;
constexpr int kPlayerSrcX = 0;
constexpr int kPlayerSrcY = 0;
constexpr int kGhostSrcX = 384;
constexpr int kGhostSrcY = 0;
// Pen positions that centre the words on x = 256 with 16-pixel cells.
constexpr int kReadyTextX = 216;
constexpr int kGoTextX = 240;
constexpr int kTextY = 120;

}  // namespace

VexoReadyTask::VexoReadyTask() : Character(-1, 0, 0) {
  graph = CommonSheet;
  // The picture stands where the player will appear, drawn as a screen
  // position.
  PlayerStartPosition(&playerX, &playerY);
  drawLayer = kReadyLayer;
  CharRegist(GroupLate);
}

void VexoReadyTask::Update() {
  const int32_t a = frameCounter;
  if (a == kGoFrame) {
    showText = true;
    Pausable = true;
    TimerRunning = true;
    FreezeFlag = false;
    // Whatever still plays (the start piece) makes way for the stage piece.
    StopBgm();
    PlayBgm(BgmStage);
  } else if (a >= kBlinkFrame && a < kGoFrame) {
    showText = a % 4 < 2;  // two frames on, two frames off
  } else if (a == kPicturesOffFrame) {
    showPlayer = false;
    showGhost = false;
  } else if (a >= kEndFrame) {
    dead = true;
  }
  ++frameCounter;
  if (!dead) EnterDrawList();
}

void VexoReadyTask::FrozenUpdate() { Update(); }

void VexoReadyTask::Draw() {
  if (showPlayer)
    DrawPart(playerX, playerY, kPlayerSrcX, kPlayerSrcY, kPictureSize, kPictureSize, graph, true,
             false, false);
  if (showGhost)
    DrawPart(ghostX - kPictureSize / 2, ghostY - kPictureSize / 2, kGhostSrcX, kGhostSrcY,
             kPictureSize, kPictureSize, graph, true, false, false);
  if (!showText) return;
  if (frameCounter >= kGoFrame) {
    DrawBitmapTextWide(u"GO", kGoTextX, kTextY, Font16, 0);
  } else {
    DrawBitmapTextWide(u"READY", kReadyTextX, kTextY, Font16, 0);
  }
}

void CreateReadyTask() {
  new VexoReadyTask();
  FreezeFlag = true;
  Pausable = false;
  TimerRunning = false;
}
