// The floor for the desktop benchmark: the least an SDL2 program can do that
// shows the game's window. It opens the same 1024 x 576 window with the same
// renderer (accelerated with vsync, else software), uploads a 512 x 288
// streaming texture every frame and lets the renderer scale it 2 times with
// nearest-neighbour sampling, 60 times a second until the window is closed.
#include <SDL.h>

#include <cstdint>
#include <vector>

int main() {
  constexpr int kWidth = 512, kHeight = 288, kScale = 2;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_Window* window =
      SDL_CreateWindow("QUENDA-VOX floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kWidth * kScale, kHeight * kScale, SDL_WINDOW_SHOWN);
  if (!window) return 1;
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) return 1;
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  std::vector<uint32_t> pixels(kWidth * kHeight, 0xFF000000u);
  const SDL_Rect whole{0, 0, kWidth * kScale, kHeight * kScale};
  Uint64 next = SDL_GetPerformanceCounter();
  const Uint64 frame = SDL_GetPerformanceFrequency() / 60;
  for (bool running = true; running;) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) running = false;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kWidth * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &whole);
    SDL_RenderPresent(renderer);
    next += frame;
    const Uint64 now = SDL_GetPerformanceCounter();
    if (next > now)
      SDL_Delay(static_cast<Uint32>((next - now) * 1000 / SDL_GetPerformanceFrequency()));
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
