// The sound hint: browsers keep a page silent until its first touch, so from the first frame a
// small sign says that a touch brings the sound; it goes at that touch.
//
// Offers: showSoundHint().
'use strict';

(() => {
  const { showUntilTouched } = window.carwashPage;

  const showSoundHint = () => {
    const hint = document.getElementById('sound-hint');
    if (!hint || (navigator.userActivation && navigator.userActivation.hasBeenActive)) return;
    showUntilTouched(hint);
  };

  window.carwashPage.showSoundHint = showSoundHint;
})();
