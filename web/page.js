// The page's window: its controls, the run's events shown in their order, the player.
// The engine runs to its end first; what it showed is then played back here, each box
// holding back what follows it until it is closed.
"use strict";

Module.page = (() => {
  const $ = (id) => document.getElementById(id);
  const kDossier = "/choix";
  const kTronquer = "ronquer les données pour obtenir un fichier BIN de ";
  const kAjouter = "jouter des échantillons nuls afin d'obtenir un fichier BIN de ";

  const evenements = [];
  let fichier = null;   // the File chosen, read again at each run
  let poignee = null;   // its handle, where the browser gives one: each run reads it anew
  let cheminChoisi = "";
  let occupe = false;
  const liens = [];

  // --- the window's services ---

  // Fill the image area: navy.
  function RemplirImage() {
    const c = $("IMG").getContext("2d");
    c.fillStyle = "rgb(0,0,128)";
    c.fillRect(0, 0, 547, 391);
    $("IMG").setAttribute("aria-label", "Aperçu de l'amplitude : vide.");
  }

  function Dessiner(pixels) {
    const c = $("IMG").getContext("2d");
    const image = c.createImageData(514, 129);
    const d = image.data;
    for (let i = 0; i < pixels.length; ++i) {
      const p = pixels[i];
      d[4 * i] = (p >>> 16) & 0xff;
      d[4 * i + 1] = (p >>> 8) & 0xff;
      d[4 * i + 2] = p & 0xff;
      d[4 * i + 3] = 255;
    }
    c.putImageData(image, 0, 0);
    DecrireApercu(pixels);
  }

  // The report's lines wait, and go in together before anything else is shown: one
  // layout for the whole report, not one per line.
  const memo = () => $("Memo");
  let enAttente = [];
  let rapportVide = true;
  function EffacerRapport() {
    memo().value = "";
    enAttente = [];
    rapportVide = true;
  }
  function AjouterLigne(texte) {
    enAttente.push(texte);
  }
  function MontrerLignes() {
    if (!enAttente.length) return;
    const m = memo();
    m.value += (rapportVide ? "" : "\n") + enAttente.join("\n");
    rapportVide = false;
    enAttente = [];
    m.scrollTop = m.scrollHeight;
  }

  // The name as the window shows it: when it is wider than its place, its middle gives
  // way to "…", and the whole name is its title.
  function AfficherNom(texte) {
    const e = $("STnom");
    e.textContent = texte;
    e.removeAttribute("title");
    const place = e.clientWidth - 8;
    const largeur = () => {
      const r = document.createRange();
      r.selectNodeContents(e);
      return r.getBoundingClientRect().width;
    };
    if (largeur() <= place) return;
    const signes = Array.from(texte);
    const garde = (n) => signes.slice(0, Math.ceil(n / 2)).join("") + "…" + signes.slice(signes.length - Math.floor(n / 2)).join("");
    let bas = 0, haut = signes.length - 1;
    while (bas < haut) {
      const n = Math.ceil((bas + haut) / 2);
      e.textContent = garde(n);
      if (largeur() <= place) bas = n;
      else haut = n - 1;
    }
    e.textContent = garde(bas);
    e.title = texte;
  }

  // What a screen reader hears of a run and of the page.
  function Annoncer(texte) {
    $("Annonce").textContent = texte;
  }

  const Virgule = (x, decimales) => x.toFixed(decimales).replace(".", ",");

  // The overview's text: what its pixels show (the columns with a bar, the end marker)
  // and the length of the sound, when the report gives its rate and its count.
  function DecrireApercu(pixels) {
    const kLargeur = 514, kVert = 0x00ff00, kRouge = 0xff0000;
    let colonnes = 0;
    while (colonnes < 512 && (pixels[64 * kLargeur + colonnes] & 0xffffff) === kVert) ++colonnes;
    const marque = colonnes < 512 && (pixels[kLargeur + colonnes] & 0xffffff) === kRouge;
    const ko = Module._PageTypeMemoire(-1);
    const rapport = memo().value;
    const frequence = /^Fréquence d'échantillonnage : (\d+) Hz, Correcte\.$/m.exec(rapport);
    const nombre = /^Nombre d'échantillons {7}: (\d+) Correct\.$/m.exec(rapport);
    let texte = "Aperçu de l'amplitude";
    if (frequence && nombre && Number(frequence[1]) > 0)
      texte += " de " + Virgule(Number(nombre[1]) / Number(frequence[1]), 1) + " s de son";
    if (marque) {
      texte += " : " + colonnes + " colonnes sur 512, " + Math.round((colonnes * 100) / 512) + " % des " + ko +
               " ko de la mémoire, la fin du son marquée en rouge";
    } else {
      texte += " : les 512 colonnes, toute la mémoire de " + ko + " ko";
    }
    $("IMG").setAttribute("aria-label", texte + ".");
  }

  // A modal box, one OK button, no icon; resolves once closed.
  function BoiteMessage(texte, titre) {
    const boite = $("Boite");
    $("BoiteTitre").textContent = titre;
    $("BoiteTexte").textContent = texte.replace(/\r\n/g, "\n");
    return new Promise((fin) => {
      boite.addEventListener("close", () => fin(), {once: true});
      boite.showModal();
      $("BoiteOK").focus();
    });
  }

  const options = () => [$("CBtronquer"), $("CBvolin"), $("CBvolout"), $("CBajouter")];

  // --- the outputs ---

  // A file the runs (`PageFichier`) or the chip's commands (`PageFichierCommande`) placed,
  // where it is in the engine's memory; null when there is none.
  function Place(nom, fonction = "PageFichier") {
    const taille = Module._malloc(4);
    const p = Module.ccall(fonction, "number", ["string", "number"], [nom, taille]);
    const n = Module.HEAPU32[taille >> 2];
    Module._free(taille);
    return p ? {p, n} : null;
  }

  // Its bytes, seen in place: to be used at once, before the engine runs again.
  function Fichier(nom) {
    const f = Place(nom);
    return f ? Module.HEAPU8.subarray(f.p, f.p + f.n) : null;
  }

  const kLiens = ["LienBin", "LienWav", "LienHex"];
  // The files of the last run offered, and those of them not saved yet: leaving the page
  // asks first while there are any.
  const blobs = new Map();
  const aEnregistrer = new Set();

  function CacherFichiers() {
    $("Fichiers").hidden = true;
    while (liens.length) URL.revokeObjectURL(liens.pop());
    for (const id of kLiens) $(id).removeAttribute("href");
    blobs.clear();
    aEnregistrer.clear();
  }

  function OffrirFichiers() {
    CacherFichiers();
    for (const id of kLiens) {
      const nom = $(id).download;
      const octets = Fichier(nom);
      if (!octets) continue;
      // (The one copy of the file out of the engine's memory.)
      const blob = new Blob([octets], {type: "application/octet-stream"});
      const url = URL.createObjectURL(blob);
      liens.push(url);
      $(id).href = url;
      blobs.set(nom, blob);
      aEnregistrer.add(nom);
    }
    $("Sommes").textContent = Module.UTF8ToString(Module._PageResume());
    $("EnregistrerEtat").textContent = "";
    $("Telechargements").hidden = !!window.showDirectoryPicker;
    $("Fichiers").hidden = false;
  }

  // Each file written under its own name: all of them written first, each to the
  // browser's own temporary, then each put in place as it is closed, so that a failed
  // write changes none of them; then each read back and compared. Gives the names put in
  // place and read back whole in `ecrits`, also when it throws.
  async function EcrireDans(dossier, ecrits) {
    const flux = [];
    const abandonner = async () => {
      for (const x of flux) await x.ecriture.abort().catch(() => {});
    };
    try {
      for (const nom of blobs.keys()) {
        const poigneeFichier = await dossier.getFileHandle(nom, {create: true});
        flux.push({nom, poigneeFichier, ecriture: await poigneeFichier.createWritable()});
        await flux[flux.length - 1].ecriture.write(blobs.get(nom));
      }
    } catch (e) {
      await abandonner();
      throw e;
    }
    while (flux.length) {
      try {
        await flux[0].ecriture.close();
      } catch (e) {
        flux.shift();
        await abandonner();
        throw e;
      }
      ecrits.push(flux.shift().nom);
    }
    const mauvais = [];
    for (const nom of ecrits.splice(0)) {
      const relu = new Uint8Array(await (await (await dossier.getFileHandle(nom)).getFile()).arrayBuffer());
      const attendu = new Uint8Array(await blobs.get(nom).arrayBuffer());
      if (relu.length !== attendu.length || relu.some((o, i) => o !== attendu[i])) mauvais.push(nom);
      else ecrits.push(nom);
    }
    if (mauvais.length) throw new Error(mauvais.join(", ") + " relu ne donne pas les octets écrits");
  }

  // « Enregistrer les fichiers »: into a folder the user picks, where the browser can,
  // each under its own name; otherwise each one downloaded.
  async function EnregistrerClick() {
    const etat = $("EnregistrerEtat");
    if (!blobs.size) return;
    if (!window.showDirectoryPicker) {
      for (const id of kLiens) if ($(id).href) $(id).click();
      return;
    }
    let dossier;
    try {
      dossier = await window.showDirectoryPicker({id: "wav2eprom", mode: "readwrite"});
    } catch (e) {
      if (e && e.name === "AbortError") return;
      etat.textContent = "Le dossier n'a pas pu être choisi : " + (e && e.message ? e.message : e);
      return;
    }
    const ecrits = [];
    etat.textContent = "Enregistrement…";
    try {
      await EcrireDans(dossier, ecrits);
    } catch (e) {
      etat.textContent = "L'enregistrement dans « " + dossier.name + " » a échoué : " + (e && e.message ? e.message : e) +
                         (ecrits.length ? " ; enregistrés : " + ecrits.join(", ") + "." : " ; rien n'y est enregistré.");
      for (const nom of ecrits) aEnregistrer.delete(nom);
      return;
    }
    for (const nom of ecrits) aEnregistrer.delete(nom);
    etat.textContent = "Enregistrés dans « " + dossier.name + " » : " + ecrits.join(", ") + ".";
  }

  // --- the player ---

  // The player's states and the buttons each enables (play, pause, stop), as the
  // window's player has them: nothing open; just opened or stopped; after play; paused;
  // playing again after a pause; ended by itself, at the end.
  const kBoutons = {
    nonpret: [false, false, false],
    arrete: [true, false, false],
    lecture: [false, true, true],
    pause: [true, true, true],
    reprise: [true, true, true],
    fini: [true, false, false],
  };
  const kEnLecture = (mode) => mode === "lecture" || mode === "reprise";

  const lecteur = {
    mode: "nonpret",     // a state of kBoutons
    contexte: null,
    tampon: null,
    frequence: 0,
    lent: 1,             // how many times slower than its buffer's rate it plays
    position: 0,         // in samples, when not playing
    source: null,
    debut: 0,            // the context's time when the source started
    depart: 0,           // the sample it started from

    // The preview file where the engine placed it (`f`: its address and length), read
    // there.
    Ouvrir(f) {
      this.Fermer();
      const frequence = f ? Module._PageFrequenceWav(f.p, f.n) : 0;
      if (!frequence) throw new Error("EPROM.WAV n'est pas un fichier WAV lisible.");
      const n = f.n - 56;
      this.contexte = this.contexte || new AudioContext();
      let tampon, lent = 1;
      try {
        tampon = this.contexte.createBuffer(1, n, frequence);
      } catch (e) {
        // Some browsers make no buffer under 8000 Hz: the samples are then declared at k
        // times their rate and played k times slower, which is the same sound.
        if (!(frequence < 8000)) throw e;
        lent = Math.ceil(8000 / frequence);
        tampon = this.contexte.createBuffer(1, n, frequence * lent);
      }
      this.lent = lent;
      const canal = tampon.getChannelData(0);
      const octets = Module.HEAPU8.subarray(f.p + 56, f.p + f.n);
      for (let i = 0; i < n; ++i) canal[i] = (octets[i] - 128) / 128;
      this.tampon = tampon;
      this.frequence = frequence;
      this.position = 0;
      this.mode = "arrete";
      this.Boutons();
    },
    Fermer() {
      this.Couper();
      this.tampon = null;
      this.mode = "nonpret";
      this.Boutons();
    },
    Echantillon() {
      if (!kEnLecture(this.mode) || !this.source) return this.position;
      const ecoule = Math.max(0, this.contexte.currentTime - this.debut);
      return Math.min(this.tampon.length, this.depart + Math.floor(ecoule * this.frequence));
    },
    Position() {
      return this.tampon ? Math.floor((this.Echantillon() * 1000) / this.frequence) : 0;
    },
    // Stops the sound where it is.
    Couper() {
      if (!this.source) return;
      this.position = this.Echantillon();
      const s = this.source;
      this.source = null;
      s.onended = null;
      // Stopped before the context had resumed, it never started.
      try {
        s.stop();
      } catch (e) {
        if (e.name !== "InvalidStateError") throw e;
      }
      s.disconnect();
    },
    Rembobiner() {
      if (!this.tampon) return;
      this.Couper();
      this.position = 0;
      this.mode = "arrete";
      this.Boutons();
    },
    // Plays from the position; `reprise`: a paused playback goes on.
    Jouer(reprise = false) {
      if (!this.tampon) return;
      this.Couper();
      const s = this.contexte.createBufferSource();
      s.buffer = this.tampon;
      s.playbackRate.value = 1 / this.lent;
      s.connect(this.contexte.destination);
      s.onended = () => {
        if (this.source !== s) return;
        // Ended by itself: it stays at the end.
        this.source = null;
        this.position = this.tampon.length;
        this.mode = "fini";
        this.Boutons();
      };
      this.source = s;
      this.depart = this.position;
      this.mode = reprise ? "reprise" : "lecture";
      this.Boutons();
      const partir = () => {
        if (this.source !== s) return;
        this.debut = this.contexte.currentTime;
        s.start(0, this.depart / this.tampon.sampleRate);
      };
      if (this.contexte.state === "running") partir();
      else this.contexte.resume().then(partir);
    },
    Pause() {
      if (kEnLecture(this.mode)) {
        this.Couper();
        this.mode = "pause";
        this.Boutons();
      } else if (this.mode === "pause") {
        this.Jouer(true);
      }
    },
    Arreter() {
      this.Couper();
      this.mode = "arrete";
      this.Boutons();
    },
    // Which buttons are on, as the player enables them itself.
    // The player is one widget for the keyboard: when the button that has the focus
    // goes off, the focus goes to the first one on.
    Boutons() {
      const boutons = Array.from($("MediaPlayer1").querySelectorAll("button"));
      const jouer = boutons[0], pause = boutons[1], arret = boutons[2];
      const focus = boutons.includes(document.activeElement) ? document.activeElement : null;
      [jouer.disabled, pause.disabled, arret.disabled] = kBoutons[this.mode].map((on) => !on);
      const actif = (focus && !focus.disabled ? focus : boutons.find((b) => !b.disabled)) || jouer;
      for (const b of boutons) b.tabIndex = b === actif ? 0 : -1;
      if (focus && focus !== actif && !actif.disabled) actif.focus();
    },
  };

  let minuterie = 0;
  const TextePosition = (ms) => "T(s)=" + Math.trunc(ms / 1000) + "." + (Math.trunc(ms / 100) % 10);
  function Timer1Timer() {
    $("STpos").textContent = TextePosition(lecteur.Position());
  }

  let ouverture = 0;  // the player's last opening; a later one or a closing ends its wait
  function FermerEcoute() {
    ++ouverture;
    if (lecteur.mode !== "nonpret") lecteur.Fermer();
    clearInterval(minuterie);
    minuterie = 0;
    $("STpos").hidden = true;
    CacherFichiers();
  }

  // The position shows 100 ms after the player opens, as in the window; the run's files
  // are offered meanwhile.
  async function OuvrirEcoute() {
    try {
      lecteur.Ouvrir(Place("EPROM.WAV"));
    } catch (e) {
      lecteur.Fermer();
      await BoiteMessage(e && e.message ? e.message : String(e), "wav2eprom");
      return;
    }
    const jeton = ++ouverture;
    setTimeout(() => {
      if (jeton !== ouverture) return;
      $("STpos").textContent = "";
      minuterie = setInterval(Timer1Timer, 50);
      $("STpos").hidden = false;
    }, 100);
  }

  function MediaPlayer1Click(bouton) {
    if (bouton === "jouer" || bouton === "arret") lecteur.Rembobiner();
    if (bouton === "jouer") lecteur.Jouer();
    else if (bouton === "pause") lecteur.Pause();
    else lecteur.Arreter();
  }

  // --- what a run showed, in its order ---

  async function Montrer() {
    while (evenements.length) {
      const e = evenements.shift();
      if (e.quoi !== "ligne") MontrerLignes();
      switch (e.quoi) {
        case "effacer": EffacerRapport(); break;
        case "ligne": AjouterLigne(e.texte); break;
        case "nom": AfficherNom(e.texte); break;
        case "image": Dessiner(e.pixels); break;
        case "fermer": FermerEcoute(); break;
        case "ouvrir": await OuvrirEcoute(); break;
        case "boite": await BoiteMessage(e.texte, e.titre); break;
      }
    }
    MontrerLignes();
  }

  // One handler at a time, as the window's one thread runs them; the window takes no
  // input meanwhile.
  async function Seul(gestionnaire) {
    if (occupe) return;
    occupe = true;
    $("Form1").inert = true;
    const focus = document.activeElement;
    try {
      await gestionnaire();
    } finally {
      occupe = false;
      $("Form1").inert = false;
      if (focus && document.contains(focus) && !focus.disabled) focus.focus();
      while (libres.length && !occupe) libres.shift()();
    }
  }

  // --- the handlers ---

  // Everything in `dossier` removed, its folders too.
  function ViderDossier(dossier = kDossier) {
    for (const nom of Module.FS.readdir(dossier)) {
      if (nom === "." || nom === "..") continue;
      const chemin = dossier + "/" + nom;
      if (Module.FS.isDir(Module.FS.stat(chemin).mode)) {
        ViderDossier(chemin);
        Module.FS.rmdir(chemin);
      } else {
        Module.FS.unlink(chemin);
      }
    }
  }

  // A file accepted in the file dialog or dropped: the selection, by its name.
  async function ChoisirFichier(f, h = null) {
    fichier = f;
    poignee = h;
    ViderDossier();
    cheminChoisi = kDossier + "/" + f.name;
    try {
      // Its existence only: the run reads it.
      Module.FS.writeFile(cheminChoisi, new Uint8Array(0));
    } catch (e) {
      cheminChoisi = "";
    }
    RemplirImage();
    EffacerRapport();
    FermerEcoute();
    Module.ccall("PageChoisir", null, ["string"], [f.name]);
    await Montrer();
    // The name of the preview file is the run's own: the user's file needs another.
    Annoncer(Module.ccall("PageReserve", "number", ["string"], [f.name])
                 ? "Pour convertir ce fichier, renommez-le d'abord, par exemple en MESSAGE.WAV : la conversion écrit son propre EPROM.WAV."
                 : "");
  }

  // A source larger than this is converted in a worker that ends with the run: it reads
  // the file straight into its engine's block, the page holds none of it, and the
  // worker's memory goes back, where the page's never would. Smaller ones run here, in
  // less than the worker's start and its reading take, held twice while the run lasts.
  const kAilleurs = 16 << 20;
  const kLongue = 4 << 20;  // a source that may take 200 ms or more
  let aConvertirAilleurs = null;  // the File the worker is to read, for this run

  // The bytes of `f` read to its end, each into the same block, none of them kept.
  async function Longueur(f) {
    const lecteur = f.stream().getReader({mode: "byob"});
    let bloc = new ArrayBuffer(1 << 20), n = 0;
    for (let r = await lecteur.read(new Uint8Array(bloc)); !r.done; r = await lecteur.read(new Uint8Array(bloc))) {
      n += r.value.length;
      bloc = r.value.buffer;
    }
    return n;
  }

  // The run reads the file when it starts, as it reads the disk: through its handle, the
  // file as it is now. A File from the file input is what was chosen; a browser that
  // finds it changed since refuses it, and the user is told to choose it again. Gives
  // whether the run may start.
  async function ChargerSource() {
    aConvertirAilleurs = null;
    if (!fichier || !cheminChoisi) return true;
    let octets = null;
    try {
      if (poignee) fichier = await poignee.getFile();
      // The worker reads it whole, up to its size. A File from the handle is the file as
      // it is now. One from the file input may have changed since: Chromium then refuses
      // it; Firefox reads it as it is now, but keeps its first size, where the worker
      // would stop. So its bytes are counted first, and one that changed is read here.
      if (fichier.size > kAilleurs && Module._PageValide()) {
        if (!poignee) await fichier.slice(0, 1).arrayBuffer();
        if (poignee || (await Longueur(fichier)) === fichier.size) {
          aConvertirAilleurs = fichier;
          return true;
        }
      }
      octets = new Uint8Array(await fichier.arrayBuffer());
    } catch (e) {
      if (e && e.name === "NotReadableError" && !poignee) {
        await BoiteMessage("Le fichier " + fichier.name + " a changé depuis qu'il a été choisi, et ce navigateur ne lit " +
                           "que ce qui a été choisi.\n\nChoisissez-le de nouveau avec Ouvrir WAV, puis cliquez sur Convertir.",
                           "wav2eprom");
        return false;
      }
      octets = null;
    }
    try {
      // MEMFS keeps this very buffer: the engine's read is the only copy.
      if (octets) Module.FS.writeFile(cheminChoisi, octets, {canOwn: true});
      else Module.FS.unlink(cheminChoisi);  // the run then cannot open it
    } catch (e) {
      try { Module.FS.unlink(cheminChoisi); } catch (e2) { /* already gone */ }
    }
    return true;
  }

  // The run of `source` in the worker; its events are then shown as the page's own, and
  // its files placed here together, as the run would have placed them. Gives its Erreurs.
  async function ConvertirAilleurs(source) {
    const r = await new Promise((fin) => {
      const t = NouveauTravailleur();
      const finir = (reponse) => {
        t.terminate();
        fin(reponse);
      };
      t.onmessage = (e) => finir(e.data);
      t.onerror = (e) => {
        e.preventDefault();
        finir({avis: e.message || "erreur inconnue"});
      };
      t.postMessage({convertir: {
        fichier: source,
        nom: source.name,
        tailleMem: Module._PageTypeMemoire(-1) * 1024,
        options: options().map((o) => o.querySelector("input").checked),
        noms: kLiens.map((id) => $(id).download),
      }});
    });
    // -1 below: no run's Erreurs, the run did not end as a run.
    if (!r.evenements) {
      // The worker itself stopped, with its reason: nothing was placed.
      evenements.push({quoi: "boite", texte: "La conversion s'est arrêtée : " + r.avis, titre: " Erreur de conversion :"});
      return -1;
    }
    if (!r.valide) Module._PageOublier();
    if (r.erreurs === 0 && !PlacerLot(r.fichiers, r.resume)) {
      // As a run that could not hold its files: no preview, the old files not offered.
      for (const e of r.evenements) if (e.quoi !== "ouvrir") evenements.push(e);
      evenements.push({quoi: "boite", texte: "Impossible de réserver assez de mémoire !", titre: " Erreur de conversion :"});
      return -1;
    }
    for (const e of r.evenements) evenements.push(e);
    return r.erreurs;
  }

  // Files made in the worker, placed among the runs' files as one lot. Gives false when
  // the page's memory cannot hold them; nothing is placed then.
  function PlacerLot(fichiers, resume) {
    if (!Module._PageLot()) return false;
    for (const f of fichiers) {
      const p = Module._malloc(Math.max(1, f.octets.byteLength));
      if (!p) return false;
      Module.HEAPU8.set(new Uint8Array(f.octets), p);
      const dedans = Module.ccall("PageDansLot", "number", ["string", "number", "number"], [f.nom, p, f.octets.byteLength]);
      Module._free(p);
      if (!dedans) return false;
    }
    return Module.ccall("PagePlacerLot", "number", ["string"], [resume]) === 1;
  }

  async function BoutonConvertirClick() {
    Annoncer("Conversion en cours…");
    if (!(await ChargerSource())) {
      Annoncer("La conversion n'a pas eu lieu : choisissez de nouveau le fichier.");
      return;
    }
    let erreurs;
    if (aConvertirAilleurs) {
      erreurs = await ConvertirAilleurs(aConvertirAilleurs);
      aConvertirAilleurs = null;
    } else {
      // A long run here holds the page: the screen first gets a frame with the message.
      if (fichier && fichier.size > kLongue)
        await new Promise((fin) => {
          requestAnimationFrame(() => setTimeout(fin, 0));
          setTimeout(fin, 100);  // a tab in the background draws no frame
        });
      erreurs = Module._PageConvertir();
      // The run has read it whole: its copy is not kept.
      if (cheminChoisi && Module.FS.analyzePath(cheminChoisi).exists)
        Module.FS.writeFile(cheminChoisi, new Uint8Array(0));
    }
    await Montrer();
    if (erreurs === 0) {
      OffrirFichiers();
      Annoncer("Conversion réussie : EPROM.BIN, EPROM.WAV et EPROM.HEX sont à enregistrer, sous le rapport.");
    } else {
      Annoncer("La conversion n'a pas abouti : le rapport dit pourquoi.");
    }
  }

  function CBtypememChange() {
    const ko = Module._PageTypeMemoire($("CBtypemem").selectedIndex);
    $("CBtronquer").querySelector("span").innerHTML = "<u>T</u>" + kTronquer + ko + " ko";
    $("CBajouter").querySelector("span").innerHTML = "<u>A</u>" + kAjouter + ko + " ko";
  }

  // One existing file, as the dialog takes: never several, never a folder.
  function FichierDepose(donnees) {
    if (!donnees || donnees.files.length !== 1) return null;
    const element = donnees.items && donnees.items[0];
    const entree = element && element.webkitGetAsEntry ? element.webkitGetAsEntry() : null;
    if (entree && !entree.isFile) return null;
    return donnees.files[0];
  }

  // --- the chip side: the command line's own commands ---

  const kPuce = "/puce";
  // What a command prints, line by line, while it runs; the console's otherwise.
  let capture = null;
  Module.print = (ligne) => (capture ? capture.sortie.push(ligne) : console.log(ligne));
  Module.printErr = (ligne) => (capture ? capture.erreurs.push(ligne) : console.warn(ligne));
  const Lignes = (l) => (l.length ? l.join("\n") + "\n" : "");

  // Runs `args` (the command's name first) in the chip's folder; gives its exit code and
  // what it printed on each stream.
  function Commande(args) {
    const chaines = args.map((a) => {
      const n = Module.lengthBytesUTF8(a) + 1;
      const p = Module._malloc(n);
      Module.stringToUTF8(a, p, n);
      return p;
    });
    const argv = Module._malloc(4 * chaines.length);
    chaines.forEach((p, i) => (Module.HEAPU32[(argv >> 2) + i] = p));
    capture = {sortie: [], erreurs: []};
    const vu = capture;
    let code;
    try {
      Module.FS.chdir(kPuce);
      code = Module._PageCommande(chaines.length, argv);
    } finally {
      capture = null;
      Module.FS.chdir(kDossier);
      Module._free(argv);
      for (const p of chaines) Module._free(p);
    }
    return {code, sortie: Lignes(vu.sortie), erreurs: Lignes(vu.erreurs)};
  }

  // The chip's folder emptied, then each [name, bytes] put in it.
  function DossierPuce(fichiers) {
    ViderDossier(kPuce);
    for (const f of fichiers) Module.FS.writeFile(kPuce + "/" + f[0], f[1], {canOwn: true});
  }

  const Octets = async (f) => new Uint8Array(await f.arrayBuffer());

  // A file a command placed, as a Blob; null when there is none.
  function FichierCommande(nom) {
    const f = Place(nom, "PageFichierCommande");
    return f ? new Blob([Module.HEAPU8.subarray(f.p, f.p + f.n)], {type: "application/octet-stream"}) : null;
  }

  const adressesPuce = new Map();  // each link's address, revoked when it is replaced
  const blobsPuce = new Map();
  function Lien(id, blob, nom) {
    const a = $(id);
    if (adressesPuce.has(id)) URL.revokeObjectURL(adressesPuce.get(id));
    adressesPuce.delete(id);
    blobsPuce.delete(id);
    if (!blob) {
      a.removeAttribute("href");
      return;
    }
    const url = URL.createObjectURL(blob);
    adressesPuce.set(id, url);
    blobsPuce.set(id, blob);
    a.href = url;
    if (nom) {
      a.download = nom;
      a.textContent = nom;
    }
    return url;
  }

  // « Vérifier une puce »: verifier CONTENU [IMAGE], the image the last conversion's
  // EPROM.BIN when none is chosen.
  async function VerifierClick() {
    const lu = $("VerifierFichier").files[0], choisie = $("VerifierImage").files[0];
    const verdict = $("VerifierVerdict");
    if (!lu) return;
    const derniere = choisie ? null : Fichier("EPROM.BIN");
    if (!choisie && !derniere) {
      verdict.textContent = "Il n'y a pas encore d'image : convertissez d'abord un enregistrement, ou choisissez l'image programmée.";
      return;
    }
    const image = choisie ? choisie.name : "EPROM.BIN";
    // Two files of one name: the chip's is told apart.
    const nomLu = lu.name.toLowerCase() === image.toLowerCase() ? "puce-" + lu.name : lu.name;
    const fichiers = [[nomLu, await Octets(lu)], [image, choisie ? await Octets(choisie) : derniere.slice()]];
    DossierPuce(fichiers);
    const r = Commande(choisie ? ["verifier", nomLu, image] : ["verifier", nomLu]);
    verdict.textContent = r.sortie + r.erreurs;
    verdict.dataset.code = r.code;
  }

  // « Écouter une puce »: extraire CONTENU SORTIE.wav --frequence HZ, then the WAV played.
  async function EcouterClick() {
    const lu = $("EcouterFichier").files[0];
    if (!lu) return;
    const sortie = lu.name.replace(/\.[^.]*$/, "") + "-ecoute.wav";
    DossierPuce([[lu.name, await Octets(lu)]]);
    const r = Commande(["extraire", lu.name, sortie, "--frequence", $("EcouterFrequence").value.trim()]);
    $("EcouterResume").textContent = r.sortie + r.erreurs;
    $("EcouterResume").dataset.code = r.code;
    const wav = r.code === 0 ? FichierCommande(sortie) : null;
    const url = Lien("EcouterLien", wav, sortie);
    $("EcouterSon").src = url || "";
    $("EcouterSortie").hidden = !wav;
  }

  // « Plusieurs messages »: assembler --memoire TYPE [--banques N] --hex, the fades of the
  // window's boxes, the messages in the order of their names.
  async function AssemblerClick() {
    const messages = Array.from($("AssemblerFichiers").files).sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    if (!messages.length) return;
    const fichiers = [];
    for (const f of messages) fichiers.push([f.name, await Octets(f)]);
    DossierPuce(fichiers);
    Module.FS.mkdir(kPuce + "/sortie");
    // The type as the list names it, « EPROM 27c512 »: its second word.
    const memoire = $("CBtypemem").selectedOptions[0].text.split(" ")[1];
    const args = ["assembler", "--memoire", memoire, "--hex"];
    if ($("AssemblerBanques").value) args.push("--banques", $("AssemblerBanques").value);
    if (!$("CBvolin").querySelector("input").checked) args.push("--sans-fondu-entree");
    if (!$("CBvolout").querySelector("input").checked) args.push("--sans-fondu-sortie");
    const r = Commande([...args, "sortie", ...messages.map((f) => f.name)]);
    $("AssemblerTable").textContent = r.sortie + r.erreurs;
    $("AssemblerTable").dataset.code = r.code;
    let un = false;
    for (const id of ["AssemblerBin", "AssemblerWav", "AssemblerHex"]) {
      const blob = r.code === 0 ? FichierCommande("sortie/" + $(id).download) : null;
      Lien(id, blob);
      un = un || !!blob;
    }
    $("AssemblerSortie").hidden = !un;
  }

  function DemarrerPuce() {
    Module.FS.mkdir(kPuce);
    const activer = (entree, bouton) => {
      const maj = () => ($(bouton).disabled = !$(entree).files.length);
      $(entree).addEventListener("change", maj);
      maj();
    };
    activer("VerifierFichier", "VerifierLancer");
    activer("EcouterFichier", "EcouterLancer");
    activer("AssemblerFichiers", "AssemblerLancer");
    const commandes = {VerifierLancer: VerifierClick, EcouterLancer: EcouterClick, AssemblerLancer: AssemblerClick};
    for (const id of Object.keys(commandes))
      $(id).addEventListener("click", () => {
        if (!occupe) Seul(commandes[id]);
      });
  }

  // --- the preparation, in its worker ---

  let travailleur = null;
  let adresseCode = "";
  let sourcePreparee = null;  // the File chosen or recorded, to prepare
  let lienPrepare = "";
  let dernierPrepare = null;  // the File last prepared
  let micro = null;           // the recording under way
  const libres = [];          // what waits for the window to take input again

  function QuandLibre() {
    return occupe ? new Promise((fin) => libres.push(fin)) : Promise.resolve();
  }

  function EtatPreparation(texte) {
    $("PreparerEtat").textContent = texte;
  }

  // Ended after each run, so that the memory a long recording took goes back.
  function FinirTravailleur() {
    if (travailleur) travailleur.terminate();
    travailleur = null;
  }

  // One address for the worker's script, whichever run starts it.
  function AdresseCode() {
    adresseCode = adresseCode || URL.createObjectURL(new Blob([Module.codePreparateur], {type: "text/javascript"}));
    return adresseCode;
  }

  // A worker, given the WebAssembly compiled once for all of them. The messages posted to
  // it meanwhile wait for it there.
  let moduleTravailleur = null;
  function NouveauTravailleur() {
    moduleTravailleur = moduleTravailleur ||
        WebAssembly.compile(Uint8Array.from(atob(Module.wasmPreparateur), (c) => c.charCodeAt(0)));
    const t = new Worker(AdresseCode());
    moduleTravailleur.then((m) => t.postMessage({module: m}),
                           (e) => t.dispatchEvent(new ErrorEvent("error", {message: String(e)})));
    return t;
  }

  function Travailleur() {
    if (!travailleur) travailleur = NouveauTravailleur();
    return travailleur;
  }

  // One step of a run in the worker, its progress on the bar. A worker that fails (its
  // memory exhausted) is ended, and the next step starts a new one.
  function Demander(message, transfert, nom) {
    const t = Travailleur();
    return new Promise((fin) => {
      t.onmessage = (e) => {
        if ("avance" in e.data) {
          $("PreparerProgression").value = e.data.avance;
          EtatPreparation("Préparation de " + nom + " : " + Math.floor(e.data.avance * 100) + " %");
          return;
        }
        fin(e.data);
      };
      t.onerror = (e) => {
        e.preventDefault();
        FinirTravailleur();
        fin({fin: 0, avis: "la préparation s'est arrêtée : " + (e.message || "erreur inconnue")});
      };
      t.postMessage(message, transfert);
    });
  }

  // A sound the preparation does not read, decoded by the browser at `propre`, the rate
  // its header declares, where the browser allows it.
  async function Decoder(f, propre) {
    const octets = await f.arrayBuffer();
    let contexte;
    try {
      contexte = new OfflineAudioContext(1, 1, propre || 48000);
    } catch (e) {
      contexte = new OfflineAudioContext(1, 1, 48000);
    }
    const son = await contexte.decodeAudioData(octets);
    const canaux = [];
    for (let c = 0; c < son.numberOfChannels; ++c) canaux.push(son.getChannelData(c).slice());
    return {canaux, frequence: son.sampleRate};
  }

  function ReglagesPreparation() {
    const ajuster = $("PreparerAjuster").checked;
    let frequence = ajuster ? -1 : 0;
    const texte = $("PreparerFrequence").value.trim();
    if (!ajuster && texte) {
      frequence = /^[0-9]+$/.test(texte) ? Number(texte) : NaN;
      if (!(frequence >= 3001 && frequence <= 34999)) {
        EtatPreparation("fréquence refusée : " + texte + " (de 3001 à 34999 Hz)");
        return null;
      }
    }
    return {
      memoire: $("CBtypemem").selectedIndex,
      frequence,
      normaliser: $("PreparerNormaliser").checked ? 1 : 0,
      tramage: $("PreparerTramage").checked ? 1 : 0,
      rogner: $("PreparerRogner").checked ? 1 : 0,
    };
  }

  // `micro`: recorded here, which the file input does not show.
  function ChoisirAPreparer(f, micro = false) {
    sourcePreparee = f;
    $("PreparerSource").textContent = micro ? f.name : "";
    if (micro) $("PreparerFichier").value = "";
    $("PreparerLancer").disabled = !f;
    EtatPreparation(f ? "Cliquez sur Préparer." : "");
  }

  function PreparationEnCours(oui) {
    for (const id of ["PreparerFichier", "PreparerMicro", "PreparerLancer"]) $(id).disabled = oui;
    $("PreparerProgression").hidden = !oui;
    $("PreparerProgression").value = 0;
    document.documentElement.dataset.preparation = oui ? "en cours" : "finie";
  }

  function OffrirPrepare(f) {
    dernierPrepare = f;
    if (lienPrepare) URL.revokeObjectURL(lienPrepare);
    lienPrepare = URL.createObjectURL(f);
    const lien = $("PreparerResultat");
    lien.href = lienPrepare;
    lien.download = f.name;
    lien.textContent = f.name;
    $("PreparerLien").hidden = false;
  }

  async function PreparerLancerClick() {
    const f = sourcePreparee;
    const reglages = f && ReglagesPreparation();
    if (!reglages) return;
    PreparationEnCours(true);
    $("PreparerResume").textContent = "";
    // What an earlier run prepared is no longer offered: its link would not be this run's.
    dernierPrepare = null;
    $("PreparerLien").hidden = true;
    EtatPreparation("Préparation de " + f.name + " : 0 %");
    try {
      let reponse = await Demander({fichier: f, nom: f.name, reglages}, [], f.name);
      let decode = "";
      if (reponse.fin === 2) {
        EtatPreparation("Décodage de " + f.name + " par le navigateur…");
        let son = null;
        try {
          son = await Decoder(f, reponse.frequence);
        } catch (e) {
          son = null;
        }
        if (!son) {
          EtatPreparation("Préparation impossible.");
          $("PreparerResume").textContent = f.name + " : " + reponse.avis + " ; ce navigateur ne le décode pas non plus";
          return;
        }
        decode = "Décodé par le navigateur à " + son.frequence + " Hz\n";
        reponse = await Demander({canaux: son.canaux, frequence: son.frequence, nom: f.name, reglages},
                                 son.canaux.map((c) => c.buffer), f.name);
      }
      if (reponse.fin !== 1) {
        EtatPreparation("Préparation impossible.");
        $("PreparerResume").textContent = reponse.avis.replace(/\n$/, "");
        return;
      }
      $("PreparerResume").textContent = (decode + reponse.resume + reponse.avis).replace(/\n$/, "");
      const prepare = new File([reponse.octets], reponse.nom, {type: "audio/wav"});
      OffrirPrepare(prepare);
      await QuandLibre();
      await Seul(() => ChoisirFichier(prepare));
      EtatPreparation("Préparé : cliquez sur Convertir.");
    } finally {
      FinirTravailleur();
      PreparationEnCours(false);
    }
  }

  async function PreparerMicroClick() {
    const bouton = $("PreparerMicro");
    if (micro) {
      micro.stop();
      return;
    }
    let flux;
    try {
      flux = await navigator.mediaDevices.getUserMedia(
          {audio: {echoCancellation: false, noiseSuppression: false, autoGainControl: false}});
    } catch (e) {
      EtatPreparation("Le micro n'est pas accessible : " + (e && e.message ? e.message : e));
      return;
    }
    const enregistreur = new MediaRecorder(flux);
    const morceaux = [];
    enregistreur.ondataavailable = (e) => {
      if (!e.data.size) return;
      morceaux.push(e.data);
      bouton.dataset.morceaux = morceaux.length;  // a tenth of a second each
    };
    enregistreur.onstop = () => {
      for (const piste of flux.getTracks()) piste.stop();
      micro = null;
      bouton.textContent = "Enregistrer au micro";
      bouton.setAttribute("aria-pressed", "false");
      const type = enregistreur.mimeType || "audio/webm";
      const extension = type.includes("ogg") ? "ogg" : type.includes("mp4") ? "m4a" : "webm";
      ChoisirAPreparer(new File(morceaux, "micro." + extension, {type}), true);
    };
    micro = enregistreur;
    bouton.dataset.morceaux = 0;
    enregistreur.start(100);
    bouton.textContent = "Arrêter l'enregistrement";
    bouton.setAttribute("aria-pressed", "true");
    EtatPreparation("Enregistrement au micro…");
  }

  function DemarrerPreparation() {
    const entree = $("PreparerFichier");
    entree.addEventListener("change", () => {
      const f = entree.files && entree.files[0];
      if (f) ChoisirAPreparer(f);
    });
    $("PreparerAjuster").addEventListener("change", () => {
      $("PreparerFrequence").disabled = $("PreparerAjuster").checked;
    });
    $("PreparerMicro").addEventListener("click", PreparerMicroClick);
    $("PreparerLancer").addEventListener("click", PreparerLancerClick);
  }

  // The underlined letters with Alt, with or without Shift, as the window has them, in
  // every browser: the page takes them before the browser's own access keys, which
  // differ from one browser to the next. The letter is the one on the key (AZERTY or
  // not); where Alt makes the key give another sign (a Mac's Option), the key's place.
  const kTouches = {o: "BoutonOuvrir", a: "CBajouter", t: "CBtronquer", e: "CBvolin", d: "CBvolout",
                    c: "BoutonConvertir"};
  function Lettre(e) {
    if (/^[a-z]$/i.test(e.key)) return e.key.toLowerCase();
    return /^Key[A-Z]$/.test(e.code) ? e.code.slice(3).toLowerCase() : "";
  }
  function ToucheAcces(e) {
    if (!e.altKey || e.ctrlKey || e.metaKey || e.repeat) return;
    const lettre = Lettre(e);
    if (!(lettre in kTouches) || occupe || $("Form1").inert || $("Boite").open) return;
    e.preventDefault();
    const cible = $(kTouches[lettre]);
    const commande = cible.querySelector("input") || cible;
    commande.focus();
    commande.click();
  }

  function Demarrer() {
    Module.FS.mkdir(kDossier);
    Module.FS.chdir(kDossier);
    // FormCreate: entry 3 selected by the program, without its change handler.
    $("CBtypemem").selectedIndex = 3;
    // FormShow
    RemplirImage();
    lecteur.Boutons();

    const entree = $("FichierWav");
    $("BoutonOuvrir").addEventListener("click", () => {
      if (occupe) return;
      if (!window.showOpenFilePicker) {
        entree.click();
        return;
      }
      // The dialog that gives a handle, so that each run reads the file as it is then.
      window.showOpenFilePicker({types: [{description: "Son WAV", accept: {"audio/wav": [".wav"]}}]}).then(
          async ([h]) => {
            const f = await h.getFile();
            Seul(() => ChoisirFichier(f, h));
          },
          (e) => {
            if (e && e.name === "AbortError") return;  // closed without a choice
            entree.click();
          });
    });
    entree.addEventListener("change", () => {
      const f = entree.files && entree.files[0];
      entree.value = "";  // the same file chosen again is a new choice
      if (f) Seul(() => ChoisirFichier(f));
    });
    $("BoutonConvertir").addEventListener("click", () => Seul(BoutonConvertirClick));
    $("CBtypemem").addEventListener("change", CBtypememChange);
    $("Enregistrer").addEventListener("click", EnregistrerClick);
    // A download started counts as saved: the browser has it from then on.
    for (const id of kLiens) $(id).addEventListener("click", () => aEnregistrer.delete($(id).download));
    window.addEventListener("beforeunload", (e) => {
      if (!aEnregistrer.size) return;
      e.preventDefault();
      e.returnValue = "";
    });

    const boutons = $("MediaPlayer1").querySelectorAll("button");
    for (const b of boutons) b.addEventListener("click", () => MediaPlayer1Click(b.className));
    $("MediaPlayer1").addEventListener("keydown", (e) => {
      if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
      const actifs = Array.from(boutons).filter((b) => !b.disabled);
      const i = actifs.indexOf(document.activeElement);
      if (i < 0) return;
      const j = (i + (e.key === "ArrowRight" ? 1 : actifs.length - 1)) % actifs.length;
      for (const b of boutons) b.tabIndex = b === actifs[j] ? 0 : -1;
      actifs[j].focus();
      e.preventDefault();
    });

    // Home and End go to the top and the bottom of the report.
    memo().addEventListener("keydown", (e) => {
      if ((e.key !== "Home" && e.key !== "End") || e.altKey || e.shiftKey || e.metaKey) return;
      const m = memo();
      const debut = e.key === "Home";
      m.scrollTop = debut ? 0 : m.scrollHeight;
      m.setSelectionRange(debut ? 0 : m.value.length, debut ? 0 : m.value.length);
      e.preventDefault();
    });

    const voile = $("Deposer");
    document.addEventListener("dragover", (e) => {
      e.preventDefault();
      voile.hidden = occupe;
    });
    document.addEventListener("dragleave", (e) => {
      if (!e.relatedTarget) voile.hidden = true;
    });
    document.addEventListener("drop", (e) => {
      e.preventDefault();
      voile.hidden = true;
      const f = FichierDepose(e.dataTransfer);
      if (!f) return;
      // Its handle where the browser gives one, asked for while the drop lasts.
      const element = e.dataTransfer.items && e.dataTransfer.items[0];
      const h = element && element.getAsFileSystemHandle ? element.getAsFileSystemHandle() : null;
      Seul(async () => ChoisirFichier(f, h ? await h.catch(() => null) : null));
    });

    document.addEventListener("keydown", ToucheAcces);

    DemarrerPreparation();
    DemarrerPuce();
    $("Form1").inert = false;
    $("BoutonOuvrir").focus();
    document.documentElement.dataset.pret = "1";
  }

  Module.onRuntimeInitialized = Demarrer;
  // A browser that cannot run the engine (no WebAssembly) says so; the window stays shut.
  Module.onAbort = (raison) => {
    AfficherNom("Ce navigateur ne peut pas faire la conversion.");
    const texte = typeof WebAssembly === "undefined"
        ? "Ce navigateur n'exécute pas WebAssembly, ou il y est désactivé : la conversion ne peut pas se faire dans cette page."
        : "Le programme de la page n'a pas pu démarrer : " + String(raison);
    BoiteMessage(texte, "wav2eprom");
  };

  return {
    evenement: (e) => evenements.push(e),
    option: (i) => options()[i].querySelector("input").checked,
    TextePosition,
    lecteur,
    prepare: () => dernierPrepare,
    fichier: Fichier,
    blobDuLien: (id) => blobsPuce.get(id),
  };
})();
