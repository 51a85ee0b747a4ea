#pragma once
// The calls from the game to the host activity: each looks up one static method of the host
// class by name and signature and calls it, as its row in bridge/host_methods.h says. A method
// that cannot be found is skipped (the host-call layer has logged it); the operation's own log
// line is still written.

// The host's last answer that was ignored, so that one repeated every frame is logged once.
struct IgnoredViewScale {
    bool any = false;
    float answer = 0;
};

class AdmobHelper {
  public:
    AdmobHelper() = delete;

    // Whether the banner was last asked to show; set only after a successful call.
    static bool isAdShowing;

    static void isDataConnection();
    static void game1_link();
    static void game2_link();
    static void game3_link();
    static void game4_link();
    static void hideAd();
    static void showAd();
    static void showAdFullScreen();
    // Asks the host for the play area's vertical factor and keeps it in `scale_view`. An
    // answer that is not usable_view_scale (the game's rule, beside `scale_view`) is logged and
    // ignored: `scale_view` keeps its value, as if the host had nothing to report.
    static void getScale_View();
    // The same, logging an ignored answer only when it differs from the one in `ignored`,
    // which then holds it.
    static void getScale_View(IgnoredViewScale* ignored);
    static void hint_enable();
    static void hint_rewarded();
    static void Prealod_fullad();
    static void shareApp();
    static void rateUs();
    static void moreGames();
    static void game_desc();
    static void playphone_showLederBoard();
    static void playphone_submitscore();
    static void exitDialog();
    static void SHOW_CHARTBOOST_FULLSCREEN();
    static void SHOW_SHARTBOOST_MOREAPP();
    static void SHOW_SHARTBOOST_VIDEO_ADD();
    static void SHOW_SHARTBOOST_REWARDED_VIDEO();
    static void SHOW_ADCOLONY_REWARDED_VIDEO();
    static void APPNEXT_VIDEO_AD();
    static void AppLovin_FullAd();
    static void LeaderBoard();
    static void showVideo();
    static void viewBoard();
    static void shareTwitter();
    static void ShareFb();
    // False in every case.
    static bool isSignedIn();
    static void signIn();
    static void signOut();
    static void submitScore(long score);
    static void unlockAchievement(char const* id);
    static void incrementAchievement(char const* id, int steps);
    static void showAchievements();
    static void showLeaderboards();
    static void showLeaderboard(char const* id);
};
