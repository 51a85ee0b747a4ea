#pragma once
// The game's one application object: the launch steps and the background/foreground pair.

#include "engine/application.h"

class GameApp : public eng::Application {
  public:
    bool application_did_finish_launching() override;
    void application_did_enter_background() override;
    void application_will_enter_foreground() override;
    void init_context_attributes() override;
};
