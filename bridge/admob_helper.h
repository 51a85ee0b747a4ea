#pragma once
// The calls from the game to the host activity: each looks up one static method of the host
// class by name and signature and calls it. A method that cannot be found is skipped (the
// host-call layer has logged it); the operation's own log line is still written.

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
    // Asks the host for the play area's vertical factor and keeps it in `scale_view`.
    static void getScale_View();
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
