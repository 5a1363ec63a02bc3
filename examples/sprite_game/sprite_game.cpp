// A sprite game: fly the ship with the arrow keys and fire with Space at the rocks that
// fall. A rock shot scores 10; a rock that hits the ship costs a life. Escape ends it.
//
// The pictures are drawn with dots and grabbed into images; sprites show them. The loop
// runs at a fixed frame rate: each pass moves everything one step and draws one frame.
#include <cstdio>

#include "vexlor.h"

using namespace vexlor;

int errorCell = 0;

enum Images { kShipImage = 1, kShotImage, kRockImage };
enum Sprites { kShip = 1, kFirstShot = 10, kShots = 8, kFirstRock = 20, kRocks = 6 };

// Draws text art with one colour per letter and grabs it into an image. Black (".")
// is the colour key: it turns transparent.
void MakeImage(int image, const char* const rows[], int height) {
  int width = 0;
  while (rows[0][width]) ++width;
  Cls(0);
  LockPixels();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      switch (rows[y][x]) {
        case 'w': Dot(x, y, Rgb(230, 240, 255)); break;
        case 'b': Dot(x, y, Rgb(60, 140, 255)); break;
        case 'r': Dot(x, y, Rgb(255, 90, 40)); break;
        case 'y': Dot(x, y, Rgb(255, 230, 80)); break;
        case 'g': Dot(x, y, Rgb(150, 130, 110)); break;
        case 'd': Dot(x, y, Rgb(90, 75, 60)); break;
      }
    }
  }
  UnlockPixels();
  GetImage(image, 0, 0, width, height, 1);
}

void MakeImages() {
  const char* const ship[] = {
      ".......ww.......", ".......ww.......", "......wbbw......", "......wbbw......",
      ".....wwbbww.....", "....wwwbbwww....", "...wwwwwwwwww...", "..wwbwwwwwwbww..",
      ".wwbbwwwwwwbbww.", "wwbbbwwwwwwbbbww", "ww...wwwwww...ww", ".....r.yy.r.....",
      "......r..r......",
  };
  const char* const shot[] = {".y.", "yyy", "yyy", "yyy", ".r."};
  const char* const rock[] = {
      "....gggggg....", "..gggggggggg..", ".gggdggggggg..", ".ggdddgggggdg.",
      "gggggggggggddg", "ggggggdggggggg", "gggggddggggggg", "ggggggggggdggg",
      ".ggdgggggggggg", ".gggggggddggg.", "..gggggggggg..", "....gggggg....",
  };
  MakeImage(kShipImage, ship, 13);
  MakeImage(kShotImage, shot, 5);
  MakeImage(kRockImage, rock, 12);
  Cls(0);
}

// A new rock above the top edge, somewhere along it.
void DropRock(int sprite) {
  Sprite(sprite, 20 + Rnd(600), -20 - Rnd(200), kRockImage);
  OffsetSprite(sprite, 7, 6);  // turn about its middle
  ScaleSprite(sprite, 200.0f + float(Rnd(100)));
}

int main() {
  FillCoreData();
  SetErrorHandler(&errorCell);
  if (StartEngine(kWindowNormal, 640, 480, 32, 0, "Sprite game") != 0) return 1;

  MakeImages();
  Randomize(Timer());
  SetFrameRate(60);
  SetTextFont("DejaVu Sans Mono");
  SetTextSize(20);
  SetTextToBold();

  int shipX = 320, lives = 3, score = 0, reload = 0, hurt = 0;
  Sprite(kShip, shipX, 420, kShipImage);
  OffsetSprite(kShip, 8, 6);
  ScaleSprite(kShip, 300.0f);
  for (int i = 0; i < kRocks; ++i) DropRock(kFirstRock + i);

  int starX[60], starY[60];
  for (int i = 0; i < 60; ++i) starX[i] = Rnd(639), starY[i] = Rnd(479);

  while (KeepRunning()) {
    // The ship follows the arrow keys and stays on the screen.
    if (lives > 0) {
      if (LeftKey() && shipX > 24) shipX -= 5;
      if (RightKey() && shipX < 616) shipX += 5;
      Sprite(kShip, shipX, 420, kShipImage);
    }

    // Space fires while the gun has reloaded, from the first free shot.
    if (reload > 0) --reload;
    if (lives > 0 && SpaceKey() && reload == 0) {
      for (int s = kFirstShot; s < kFirstShot + kShots; ++s) {
        if (!SpriteExist(s)) {
          Sprite(s, shipX - 3, 395, kShotImage);
          ScaleSprite(s, 200.0f);
          reload = 10;
          break;
        }
      }
    }

    // Shots fly up; a shot that meets a rock takes it and scores.
    for (int s = kFirstShot; s < kFirstShot + kShots; ++s) {
      if (!SpriteExist(s)) continue;
      Sprite(s, SpriteX(s), SpriteY(s) - 9, kShotImage);
      if (SpriteY(s) < -10) {
        DeleteSprite(s);
        continue;
      }
      for (int r = kFirstRock; r < kFirstRock + kRocks; ++r) {
        if (SpriteCollision(s, r)) {
          score += 10;
          DeleteSprite(s);
          DropRock(r);
          break;
        }
      }
    }

    // Rocks fall and turn; one that reaches the ship costs a life.
    for (int r = kFirstRock; r < kFirstRock + kRocks; ++r) {
      Sprite(r, SpriteX(r), SpriteY(r) + 2 + r % 3, kRockImage);
      RotateSprite(r, WrapAngle(SpriteAngle(r) + float(r % 4 + 1)));
      if (SpriteY(r) > 500) DropRock(r);
      if (lives > 0 && hurt == 0 && SpriteCollision(kShip, r)) {
        --lives;
        hurt = 60;
        DropRock(r);
      }
    }
    // The ship blinks red while it recovers.
    if (hurt > 0) --hurt;
    if (hurt % 10 >= 5) SetSpriteDiffuse(kShip, 255, 60, 60);
    else SetSpriteDiffuse(kShip, 255, 255, 255);
    if (lives == 0) HideSprite(kShip);

    // Drawing: the screen was cleared for the sprites; stars and text go under them.
    LockPixels();
    for (int i = 0; i < 60; ++i) {
      starY[i] = (starY[i] + 1 + i % 3) % 480;
      const int shade = 90 + (i % 3) * 60;
      Dot(starX[i], starY[i], Rgb(shade, shade, shade));
    }
    UnlockPixels();
    char status[48];
    std::snprintf(status, sizeof status, "SCORE %05d   LIVES %d", score, lives);
    Ink(Rgb(255, 255, 255), 0);
    Text(12, 8, status);
    if (lives == 0) CenterText(320, 220, "GAME OVER");

    PumpAndRefresh();
  }
  CloseEngine();
  if (errorCell != 0) {
    std::fprintf(stderr, "sprite_game: runtime error %d\n", errorCell);
    return 1;
  }
  return 0;
}
