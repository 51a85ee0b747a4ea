// The page's own words (the grown-up gate, the notes over the game, the goodbye page), in the
// eleven languages of the title. They follow the title's language as the game picks it (the
// one chosen in the popup, else the device's), which the game tells the page through
// useTitle; until it does, and for any word a language lacks, they are English.
//
// Offers words (window.carwashPage.words):
//   get(name, values)    the word in the page's language, with values[k - 1] in place of {k}
//   say(element, name, values)   puts the word into the element, and again at each change of
//                        language
//   sayLabel(el, name)   the same for the element's aria-label
//   apply()              puts every element's word in again (index.html marks them with
//                        data-words and data-words-label)
//   onChange(fn)         fn() after each change of language
//   useTitle(number)     the title's language, 1 to 11 as the title pictures are numbered
//   language, title      the page's language code and its title number
//   languages            the eleven, in the title pictures' order: [{code, name}]
'use strict';

(() => {
  // In the order of the title pictures and of the popup's buttons: entry k - 1 is the language
  // of "Language_title_k.png". `name` is the language's own name, as its button writes it.
  const LANGUAGES = [
    { code: 'ar', name: 'العربية', dir: 'rtl', words: {
      gateFor: 'للكبار',
      gateHow: 'اضغط على {1}، ثم اضغط مطولًا على {2} و{3} معًا ثلاث ثوانٍ، ثم ارفع إصبعيك.',
      gateLetGo: 'ارفع إصبعيك الآن.',
      gateSum: 'أو اكتب الجواب ثم اضغط على Enter:',
      gateWrong: 'الإجابة غير صحيحة. إليك مسألة أخرى.',
      gateWait: 'محاولات كثيرة. انتظر قليلًا ثم حاول مرة أخرى.',
      gateBack: 'العودة إلى اللعبة',
      askRate: 'هل تريد فتح صفحة تقييم اللعبة؟',
      askMoreGames: 'هل تريد فتح صفحة المزيد من الألعاب؟',
      askShare: 'هل تريد مشاركة اللعبة؟',
      askOtherGame: 'هل تريد فتح صفحة لعبة أخرى؟',
      askLeave: 'هل تريد مغادرة اللعبة؟',
      askElsewhere: 'هل تريد مغادرة اللعبة إلى صفحة أخرى؟',
      goodbye: 'مع السلامة! نراك قريبًا.',
      playAgain: 'العب مرة أخرى',
      carReady: 'السيارة جاهزة!',
      soundHint: 'المس اللعبة لتسمع صوتها',
      turnMe: 'أدر الجهاز اللوحي أفقيًا لتلعب',
      storageNotice: 'هذا المتصفح لا يحفظ تقدّم اللعبة: تبدأ من جديد في كل زيارة.',
      loading: 'جارٍ التحميل…',
      cannotStartOffline: 'تعذّر تشغيل اللعبة. اتصل بالإنترنت، ثم افتحها مرة أخرى.',
      cannotStartLater: 'تعذّر تشغيل اللعبة. يُرجى المحاولة لاحقًا.',
    } },
    { code: 'zh', name: '中文', words: {
      gateFor: '家长专用',
      gateHow: '先点一下 {1}，再同时按住 {2} 和 {3} 三秒钟，然后松开。',
      gateLetGo: '现在松开。',
      gateSum: '或者输入答案，然后按回车键：',
      gateWrong: '答案不对，换一道题。',
      gateWait: '尝试次数太多了。请稍等片刻再试。',
      gateBack: '返回游戏',
      askRate: '打开为游戏评分的页面？',
      askMoreGames: '打开更多游戏的页面？',
      askShare: '分享这个游戏？',
      askOtherGame: '打开另一个游戏的页面？',
      askLeave: '退出游戏？',
      askElsewhere: '退出游戏，前往其他页面？',
      goodbye: '再见！下次见。',
      playAgain: '再玩一次',
      carReady: '汽车准备好了！',
      soundHint: '触摸游戏即可听到声音',
      turnMe: '请把平板电脑横过来玩',
      storageNotice: '此浏览器不会保存游戏进度：每次访问都会从头开始。',
      loading: '正在加载…',
      cannotStartOffline: '游戏无法启动。请连接互联网，然后重新打开。',
      cannotStartLater: '游戏无法启动。请稍后再试。',
    } },
    { code: 'en', name: 'English', words: {
      gateFor: 'For a grown-up',
      gateHow: 'Tap {1}, then hold {2} and {3} at once for three seconds, and let go.',
      gateLetGo: 'Now let go.',
      gateSum: 'Or type the answer and press Enter:',
      gateWrong: 'Not quite. Here is another one.',
      gateWait: 'That was a lot of tries. Please wait a little, then try again.',
      gateBack: 'Back to the game',
      askRate: 'Open the page where you can rate the game?',
      askMoreGames: 'Open the page with more games?',
      askShare: 'Share the game?',
      askOtherGame: 'Open the page of another game?',
      askLeave: 'Leave the game?',
      askElsewhere: 'Leave the game for another page?',
      goodbye: 'Bye-bye! See you soon.',
      playAgain: 'Play again',
      carReady: 'The car is ready!',
      soundHint: 'Touch the game to hear it',
      turnMe: 'Turn the tablet on its side to play',
      storageNotice: "This browser is not keeping the game's progress: it starts afresh each visit.",
      loading: 'Loading…',
      cannotStartOffline: 'The game could not start. Connect to the internet, then open it again.',
      cannotStartLater: 'The game could not start. Please try again later.',
    } },
    { code: 'fr', name: 'Français', words: {
      gateFor: 'Pour un adulte',
      gateHow: 'Touchez {1}, puis maintenez {2} et {3} en même temps pendant trois secondes, et relâchez.',
      gateLetGo: 'Maintenant, relâchez.',
      gateSum: 'Ou tapez la réponse et appuyez sur Entrée\u00a0:',
      gateWrong: "Ce n'est pas ça. Voici un autre calcul.",
      gateWait: "Cela fait beaucoup d'essais. Patientez un peu, puis réessayez.",
      gateBack: 'Retour au jeu',
      askRate: 'Ouvrir la page où vous pouvez noter le jeu\u00a0?',
      askMoreGames: "Ouvrir la page avec d'autres jeux\u00a0?",
      askShare: 'Partager le jeu\u00a0?',
      askOtherGame: "Ouvrir la page d'un autre jeu\u00a0?",
      askLeave: 'Quitter le jeu\u00a0?',
      askElsewhere: 'Quitter le jeu pour une autre page\u00a0?',
      goodbye: 'Au revoir\u00a0! À bientôt.',
      playAgain: 'Rejouer',
      carReady: 'La voiture est prête\u00a0!',
      soundHint: "Touchez le jeu pour l'entendre",
      turnMe: "Tournez la tablette à l'horizontale pour jouer",
      storageNotice: 'Ce navigateur ne garde pas la progression du jeu\u00a0: elle repart de zéro à chaque visite.',
      loading: 'Chargement…',
      cannotStartOffline: 'Le jeu n’a pas pu démarrer. Connectez-vous à Internet, puis rouvrez-le.',
      cannotStartLater: 'Le jeu n’a pas pu démarrer. Veuillez réessayer plus tard.',
    } },
    { code: 'de', name: 'Deutsch', words: {
      gateFor: 'Für Erwachsene',
      gateHow: 'Tippen Sie auf {1}, halten Sie dann {2} und {3} drei Sekunden lang gleichzeitig gedrückt und lassen Sie los.',
      gateLetGo: 'Jetzt loslassen.',
      gateSum: 'Oder tippen Sie die Antwort ein und drücken Sie die Eingabetaste:',
      gateWrong: 'Nicht ganz. Hier ist eine neue Aufgabe.',
      gateWait: 'Das waren viele Versuche. Bitte warten Sie kurz und versuchen Sie es dann noch einmal.',
      gateBack: 'Zurück zum Spiel',
      askRate: 'Die Seite öffnen, auf der Sie das Spiel bewerten können?',
      askMoreGames: 'Die Seite mit weiteren Spielen öffnen?',
      askShare: 'Das Spiel teilen?',
      askOtherGame: 'Die Seite eines anderen Spiels öffnen?',
      askLeave: 'Das Spiel verlassen?',
      askElsewhere: 'Das Spiel verlassen und eine andere Seite öffnen?',
      goodbye: 'Tschüss! Bis bald.',
      playAgain: 'Noch einmal spielen',
      carReady: 'Das Auto ist fertig!',
      soundHint: 'Tippen Sie auf das Spiel, um es zu hören',
      turnMe: 'Drehen Sie das Tablet quer, um zu spielen',
      storageNotice: 'Dieser Browser speichert den Spielfortschritt nicht: Das Spiel beginnt bei jedem Besuch von vorn.',
      loading: 'Wird geladen…',
      cannotStartOffline: 'Das Spiel konnte nicht starten. Verbinde dich mit dem Internet und öffne es dann erneut.',
      cannotStartLater: 'Das Spiel konnte nicht starten. Bitte versuche es später noch einmal.',
    } },
    { code: 'id', name: 'Bahasa Indonesia', words: {
      gateFor: 'Untuk orang dewasa',
      gateHow: 'Ketuk {1}, lalu tahan {2} dan {3} bersamaan selama tiga detik, lalu lepaskan.',
      gateLetGo: 'Sekarang lepaskan.',
      gateSum: 'Atau ketik jawabannya, lalu tekan Enter:',
      gateWrong: 'Belum tepat. Ini soal yang lain.',
      gateWait: 'Sudah terlalu banyak percobaan. Tunggu sebentar, lalu coba lagi.',
      gateBack: 'Kembali ke permainan',
      askRate: 'Buka halaman untuk memberi nilai permainan ini?',
      askMoreGames: 'Buka halaman berisi permainan lainnya?',
      askShare: 'Bagikan permainan ini?',
      askOtherGame: 'Buka halaman permainan lain?',
      askLeave: 'Keluar dari permainan?',
      askElsewhere: 'Keluar dari permainan ke halaman lain?',
      goodbye: 'Dadah! Sampai jumpa lagi.',
      playAgain: 'Main lagi',
      carReady: 'Mobilnya sudah siap!',
      soundHint: 'Sentuh permainan untuk mendengar suaranya',
      turnMe: 'Putar tablet ke posisi mendatar untuk bermain',
      storageNotice: 'Browser ini tidak menyimpan kemajuan permainan: permainan dimulai dari awal di setiap kunjungan.',
      loading: 'Memuat…',
      cannotStartOffline: 'Game tidak dapat dimulai. Sambungkan ke internet, lalu buka lagi.',
      cannotStartLater: 'Game tidak dapat dimulai. Silakan coba lagi nanti.',
    } },
    { code: 'it', name: 'Italiano', words: {
      gateFor: 'Per un adulto',
      gateHow: 'Tocca {1}, poi tieni premuti insieme {2} e {3} per tre secondi, e lascia.',
      gateLetGo: 'Ora lascia.',
      gateSum: 'Oppure scrivi la risposta e premi Invio:',
      gateWrong: "Non è giusto. Ecco un'altra somma.",
      gateWait: "Hai fatto molti tentativi. Aspetta un po', poi riprova.",
      gateBack: 'Torna al gioco',
      askRate: 'Aprire la pagina dove puoi valutare il gioco?',
      askMoreGames: 'Aprire la pagina con altri giochi?',
      askShare: 'Condividere il gioco?',
      askOtherGame: 'Aprire la pagina di un altro gioco?',
      askLeave: 'Uscire dal gioco?',
      askElsewhere: "Uscire dal gioco per un'altra pagina?",
      goodbye: 'Ciao ciao! A presto.',
      playAgain: 'Gioca ancora',
      carReady: "L'auto è pronta!",
      soundHint: 'Tocca il gioco per sentirlo',
      turnMe: 'Gira il tablet in orizzontale per giocare',
      storageNotice: 'Questo browser non conserva i progressi del gioco: si ricomincia da capo a ogni visita.',
      loading: 'Caricamento…',
      cannotStartOffline: 'Il gioco non è riuscito ad avviarsi. Connettiti a Internet, poi riaprilo.',
      cannotStartLater: 'Il gioco non è riuscito ad avviarsi. Riprova più tardi.',
    } },
    { code: 'ja', name: '日本語', words: {
      gateFor: '保護者の方へ',
      gateHow: '{1} をタップしてから、{2} と {3} を同時に3秒間おさえて、指をはなしてください。',
      gateLetGo: 'では、指をはなしてください。',
      gateSum: 'または、答えを入力して Enter キーを押してください：',
      gateWrong: 'ちがいます。別の問題です。',
      gateWait: '試した回数が多すぎます。少し待ってから、もう一度お試しください。',
      gateBack: 'ゲームにもどる',
      askRate: 'ゲームを評価するページを開きますか？',
      askMoreGames: 'ほかのゲームのページを開きますか？',
      askShare: 'ゲームを共有しますか？',
      askOtherGame: '別のゲームのページを開きますか？',
      askLeave: 'ゲームを終了しますか？',
      askElsewhere: 'ゲームを終了して、別のページに移動しますか？',
      goodbye: 'バイバイ！またね。',
      playAgain: 'もう一度あそぶ',
      carReady: '車の準備ができました！',
      soundHint: 'ゲームにさわると音が出ます',
      turnMe: 'タブレットを横向きにして遊んでください',
      storageNotice: 'このブラウザはゲームの進み具合を保存しません。毎回最初から始まります。',
      loading: '読み込み中…',
      cannotStartOffline: 'ゲームを開始できませんでした。インターネットに接続してから、もう一度開いてください。',
      cannotStartLater: 'ゲームを開始できませんでした。しばらくしてからもう一度お試しください。',
    } },
    { code: 'ko', name: '한국어', words: {
      gateFor: '보호자용',
      gateHow: '{1}번을 누른 다음, {2}번과 {3}번을 동시에 3초 동안 누르고 있다가 손을 떼세요.',
      gateLetGo: '이제 손을 떼세요.',
      gateSum: '또는 답을 입력하고 Enter 키를 누르세요:',
      gateWrong: '정답이 아니에요. 다른 문제입니다.',
      gateWait: '시도 횟수가 많았어요. 잠시 기다린 다음 다시 해 보세요.',
      gateBack: '게임으로 돌아가기',
      askRate: '게임을 평가하는 페이지를 열까요?',
      askMoreGames: '다른 게임이 있는 페이지를 열까요?',
      askShare: '게임을 공유할까요?',
      askOtherGame: '다른 게임의 페이지를 열까요?',
      askLeave: '게임을 종료할까요?',
      askElsewhere: '게임을 종료하고 다른 페이지로 갈까요?',
      goodbye: '안녕! 또 만나요.',
      playAgain: '다시 하기',
      carReady: '자동차가 준비됐어요!',
      soundHint: '게임을 터치하면 소리가 나요',
      turnMe: '태블릿을 가로로 돌려서 플레이하세요',
      storageNotice: '이 브라우저는 게임 진행 상황을 저장하지 않습니다. 방문할 때마다 처음부터 시작됩니다.',
      loading: '불러오는 중…',
      cannotStartOffline: '게임을 시작할 수 없습니다. 인터넷에 연결한 다음 다시 열어 주세요.',
      cannotStartLater: '게임을 시작할 수 없습니다. 나중에 다시 시도해 주세요.',
    } },
    { code: 'ru', name: 'Русский', words: {
      gateFor: 'Для взрослых',
      gateHow: 'Коснитесь {1}, затем удерживайте {2} и {3} одновременно три секунды и отпустите.',
      gateLetGo: 'Теперь отпустите.',
      gateSum: 'Или введите ответ и нажмите Enter:',
      gateWrong: 'Не совсем. Вот другой пример.',
      gateWait: 'Было много попыток. Подождите немного и попробуйте снова.',
      gateBack: 'Назад к игре',
      askRate: 'Открыть страницу, где можно оценить игру?',
      askMoreGames: 'Открыть страницу с другими играми?',
      askShare: 'Поделиться игрой?',
      askOtherGame: 'Открыть страницу другой игры?',
      askLeave: 'Выйти из игры?',
      askElsewhere: 'Выйти из игры и перейти на другую страницу?',
      goodbye: 'Пока-пока! До скорой встречи.',
      playAgain: 'Играть снова',
      carReady: 'Машина готова!',
      soundHint: 'Коснитесь игры, чтобы услышать звук',
      turnMe: 'Поверните планшет горизонтально, чтобы играть',
      storageNotice: 'Этот браузер не сохраняет прогресс игры: при каждом посещении она начинается заново.',
      loading: 'Загрузка…',
      cannotStartOffline: 'Не удалось запустить игру. Подключитесь к интернету и откройте её снова.',
      cannotStartLater: 'Не удалось запустить игру. Попробуйте ещё раз позже.',
    } },
    { code: 'es', name: 'Español', words: {
      gateFor: 'Para un adulto',
      gateHow: 'Toca el {1}, luego mantén pulsados el {2} y el {3} a la vez durante tres segundos y suelta.',
      gateLetGo: 'Ahora suelta.',
      gateSum: 'O escribe la respuesta y pulsa Enter:',
      gateWrong: 'No es correcto. Aquí tienes otra suma.',
      gateWait: 'Han sido muchos intentos. Espera un poco y vuelve a intentarlo.',
      gateBack: 'Volver al juego',
      askRate: '¿Abrir la página donde puedes valorar el juego?',
      askMoreGames: '¿Abrir la página con más juegos?',
      askShare: '¿Compartir el juego?',
      askOtherGame: '¿Abrir la página de otro juego?',
      askLeave: '¿Salir del juego?',
      askElsewhere: '¿Salir del juego para ir a otra página?',
      goodbye: '¡Adiós! Hasta pronto.',
      playAgain: 'Jugar otra vez',
      carReady: '¡El auto está listo!',
      soundHint: 'Toca el juego para oírlo',
      turnMe: 'Pon la tableta en horizontal para jugar',
      storageNotice: 'Este navegador no guarda el progreso del juego: empieza de cero en cada visita.',
      loading: 'Cargando…',
      cannotStartOffline: 'No se pudo iniciar el juego. Conéctate a internet y vuelve a abrirlo.',
      cannotStartLater: 'No se pudo iniciar el juego. Inténtalo de nuevo más tarde.',
    } },
  ];

  const english = LANGUAGES.filter((l) => l.code === 'en')[0];
  let current = english;
  const listeners = [];

  // The title's language as the page can tell it before the game has told it (and when the
  // game never starts): the choice kept in the page's store, else the device's language (the
  // `lang` option, else the browser's first), by the title's own rule. The game's word, once
  // it comes, is the one that counts.
  const titleBeforeTheGame = () => {
    const params = new URLSearchParams(location.search);
    try {
      const kept = /^int:([0-9]+)$/.exec(localStorage.getItem((params.get('store') || 'carwash') + '/set_language') || '');
      if (kept && Number(kept[1]) >= 1 && Number(kept[1]) <= LANGUAGES.length) return Number(kept[1]);
    } catch (e) { /* no storage: the device's language */ }
    const lang = params.get('lang');
    const device = (lang && /^[A-Za-z]{2}$/.test(lang) ? lang : '') ||
                   (navigator.languages && navigator.languages[0]) || navigator.language || '';
    const code = device.slice(0, 2).toLowerCase();
    for (let i = 0; i < LANGUAGES.length; ++i)
      if (LANGUAGES[i].code === code) return i + 1;
    return LANGUAGES.indexOf(english) + 1;
  };

  // A word may hold places for numbers, {1} to {9}, which each language puts where its own
  // order of words wants them.
  const get = (name, values) => {
    let word = current.words[name];
    if (typeof word !== 'string') word = english.words[name];
    if (typeof word !== 'string') return '';
    return word.replace(/\{([1-9])\}/g, (place, k) => {
      const i = Number(k) - 1;
      return values && i < values.length ? String(values[i]) : place;
    });
  };

  // The values stay with the element, for the next language to put in its places.
  const valuesOf = (element) => {
    const kept = element.getAttribute('data-words-values');
    return kept ? kept.split(' ') : undefined;
  };

  const say = (element, name, values) => {
    element.setAttribute('data-words', name);
    if (values && values.length) element.setAttribute('data-words-values', values.join(' '));
    else element.removeAttribute('data-words-values');
    element.textContent = get(name, values);
  };

  const sayLabel = (element, name) => {
    element.setAttribute('data-words-label', name);
    element.setAttribute('aria-label', get(name));
  };

  const apply = () => {
    document.querySelectorAll('[data-words]').forEach((element) => {
      element.textContent = get(element.getAttribute('data-words'), valuesOf(element));
    });
    document.querySelectorAll('[data-words-label]').forEach((element) => {
      element.setAttribute('aria-label', get(element.getAttribute('data-words-label')));
    });
  };

  const useTitle = (number) => {
    const chosen = Number.isInteger(number) ? LANGUAGES[number - 1] : undefined;
    // A number the title has no picture for leaves the words as they are; the game never
    // tells one, as it shows no title for it either.
    if (!chosen || chosen === current) return;
    current = chosen;
    const root = document.documentElement;
    root.lang = current.code;
    root.dir = current.dir || 'ltr';
    apply();
    listeners.forEach((fn) => {
      try {
        fn();
      } catch (e) {
        console.warn("carwash: a change of the page's language went wrong: " + e.message);
      }
    });
  };

  const words = {
    get: get,
    say: say,
    sayLabel: sayLabel,
    apply: apply,
    onChange(fn) { listeners.push(fn); },
    useTitle: useTitle,
    get language() { return current.code; },
    get title() { return LANGUAGES.indexOf(current) + 1; },
    languages: LANGUAGES.map((l) => ({ code: l.code, name: l.name })),
  };
  Object.assign(window.carwashPage, { words });
  useTitle(titleBeforeTheGame());
  apply();
})();
