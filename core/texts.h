// The Italian texts the program shows: the window's labels, the preset
// names, the file dialog's filter, the progress label and every message with
// its title. Texts that hold a number come in the parts around it. Not here:
// the window's title and class name (ui/window_ids.h), the link's text and
// address (ui/link.h), the converter's file name "ffmpeg.exe" as the program
// looks for it and runs it (convert/), and what others write into a message
// (FFmpeg's last lines, Windows' reason). Only texts, so every layer may
// include it.
#pragma once

// The window's labels.
constexpr wchar_t kInputCaptionText[] = L"File video di input:";
constexpr wchar_t kBrowseText[] = L"Sfoglia";
constexpr wchar_t kOutputCaptionText[] = L"Output:";
constexpr wchar_t kPitchHeadingText[] = L"TONALITÀ";
constexpr wchar_t kOctaveDownText[] = L"-1 Ottava";
constexpr wchar_t kSemitoneDownText[] = L"-1 Semi";
constexpr wchar_t kSemitoneUpText[] = L"+1 Semi";
constexpr wchar_t kOctaveUpText[] = L"+1 Ottava";
constexpr wchar_t kCustomCaptionText[] = L"Valore personalizzato:";
constexpr wchar_t kPresetCaptionText[] = L"Preset:";
constexpr wchar_t kConvertText[] = L"Converti";

// The preset list, row by row; row 0 is no shift of its own.
constexpr const wchar_t* kPresetLabels[] = {
    L"-- Seleziona --",      L"Quinta Giù (-6)", L"Trasposizione (-5)", L"Trasposizione (-4)",
    L"Trasposizione (-3)",   L"Accordo (-2)",    L"Correzione (-1)",    L"Correzione (+1)",
    L"Cambio tonalità (+2)", L"Remix (+3)",      L"Trasposizione (+4)", L"Trasposizione (+5)",
    L"Quinta Su (+6)",
};

// Two pairs of description and pattern; the literal's own zero ends the list.
constexpr wchar_t kFileFilter[] =
    L"Video\0*.mp4;*.avi;*.mkv;*.mov;*.flv;*.wmv\0Tutti i file\0*.*\0";

// The progress label: "Codifica in corso... 42% (circa 3 min)".
constexpr wchar_t kProgressLabelText[] = L"Codifica in corso...";
constexpr wchar_t kTimeLeftStart[] = L"circa ";
constexpr wchar_t kSecondsEnd[] = L" s";
constexpr wchar_t kMinutesEnd[] = L" min";

// Titles.
constexpr wchar_t kErrorTitle[] = L"Errore";
constexpr wchar_t kOverwriteTitle[] = L"Errore di Sovrascrittura";
constexpr wchar_t kInternalErrorTitle[] = L"Errore Interno";
constexpr wchar_t kSuccessTitle[] = L"Successo";
constexpr wchar_t kRangeWarningTitle[] = L"Errore Input Tonalità";

// A typed shift out of range.
constexpr wchar_t kRangeWarningText[] = L"Il valore deve essere compreso tra -99 e +99 semitoni.";

// The start of the program.
constexpr wchar_t kNoWindowText[] = L"Impossibile creare la finestra principale.";

// The checks before a conversion.
constexpr wchar_t kNoInputText[] = L"Seleziona un file video.";
constexpr wchar_t kNoShiftText[] = L"Imposta tonalità diversa da 0.";
constexpr wchar_t kSamePathsText[] =
    L"Il percorso di input e di output sono identici. Scegli un nome di file diverso per "
    L"l'output.";
constexpr wchar_t kOutputExistsText[] =
    L"Il file di output esiste già. Scegli un nome di file diverso per l'output.";
constexpr wchar_t kUnwritableOutputText[] =
    L"Il file di output deve finire con .mp4, .mkv, .mov, .avi, .flv, .wmv, .asf, .ts, .mts, "
    L".m2ts, .mpg, .vob o .nut, oppure con .mp3 per il solo audio.";
constexpr wchar_t kCannotCreateOutputText[] =
    L"Impossibile creare il file di output. Controlla che la cartella esista e che tu possa "
    L"scriverci.";
constexpr wchar_t kNoThreadText[] = L"Errore nell'avviare il thread di conversione.";

// The results of a conversion; a code is written between the parts.
constexpr wchar_t kDoneText[] = L"Conversione completata.";
constexpr wchar_t kConverterErrorText[] =
    L"Errore durante la conversione (ffmpeg). Controlla l'output di ffmpeg.";
constexpr wchar_t kNotStartedText[] =
    L"Impossibile avviare ffmpeg.exe. Verifica che ffmpeg sia accessibile nel PATH.";
constexpr wchar_t kCrashedStart[] = L"ffmpeg.exe si è chiuso in modo imprevisto (codice ";
constexpr wchar_t kCrashedEnd[] = L").";
constexpr wchar_t kMissingDllsStart[] =
    L"Questo ffmpeg.exe non può partire: mancano le DLL che devono stare nella sua cartella "
    L"(codice ";
constexpr wchar_t kMissingDllsEnd[] = L"). Usa l'ffmpeg.exe fornito con Quirn Brivane.";
constexpr wchar_t kFailureCodeStart[] =
    L"La conversione non è riuscita: ffmpeg è terminato con il codice ";
constexpr wchar_t kFailureCodeEnd[] = L".";
// Below the converter error, when the converter ended well but its file is
// not what it should be.
constexpr wchar_t kOutputGoneText[] =
    L"Il file di output non c'è più: è stato spostato o eliminato durante la conversione.";
constexpr wchar_t kOutputReplacedText[] =
    L"Al posto del file di output ora c'è una cartella o un altro file.";
constexpr wchar_t kOutputEmptyText[] =
    L"ffmpeg è terminato senza errori, ma il file di output è vuoto.";

// What the result box adds: a damaged input, above FFmpeg's lines; an input
// that ends before its stated length, with both times between the parts.
constexpr wchar_t kDamagedInputText[] = L"Il file di input è danneggiato o incompleto.";
constexpr wchar_t kEndsEarlyStart[] = L"Il file di input si interrompe a ";
constexpr wchar_t kEndsEarlyMiddle[] = L" invece di ";
constexpr wchar_t kEndsEarlyEnd[] = L": il resto manca.";
