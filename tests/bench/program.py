"""What the tests know of the program's own texts and names: every message
box it shows (text, title, the icon the driver names) and the identifier of
each control, from the one layout table."""

import layout

# (text, title, icon)
MSG_A = ("Seleziona un file video.", "Errore", "exclamation")
MSG_B = ("Imposta tonalit\u00e0 diversa da 0.", "Errore", "exclamation")
MSG_C = ("Il percorso di input e di output sono identici. Scegli un nome di file diverso per "
         "l'output.", "Errore di Sovrascrittura", "hand")
MSG_EXISTS = ("Il file di output esiste gi\u00e0. Scegli un nome di file diverso per l'output.",
              "Errore di Sovrascrittura", "hand")
MSG_CANNOT_CREATE = ("Impossibile creare il file di output. Controlla che la cartella esista e "
                     "che tu possa scriverci.", "Errore", "hand")
MSG_UNWRITABLE = ("Il file di output deve finire con .mp4, .mkv, .mov, .avi, .flv, .wmv, .asf, .ts, "
                  ".mts, .m2ts, .mpg, .vob o .nut, oppure con .mp3 per il solo audio.", "Errore",
                  "exclamation")
MSG_E = ("Conversione completata.", "Successo", "asterisk")
MSG_F = ("Errore durante la conversione (ffmpeg). Controlla l'output di ffmpeg.", "Errore", "hand")
MSG_G = ("Impossibile avviare ffmpeg.exe. Verifica che ffmpeg sia accessibile nel PATH.", "Errore",
         "hand")
# Below message F when the converter ended with 0 but its file is not right.
OUTPUT_GONE = ("Il file di output non c'\u00e8 pi\u00f9: \u00e8 stato spostato o eliminato durante "
               "la conversione.")
OUTPUT_REPLACED = "Al posto del file di output ora c'\u00e8 una cartella o un altro file."
OUTPUT_EMPTY = "ffmpeg \u00e8 terminato senza errori, ma il file di output \u00e8 vuoto."
MSG_RANGE = ("Il valore deve essere compreso tra -99 e +99 semitoni.", "Errore Input Tonalit\u00e0",
             "exclamation")


def msg_code(code):
    """The report of a result code that has no message of its own."""
    number = "%d" % code if code < 0x10000 else "0x%08X" % code
    return ("La conversione non \u00e8 riuscita: ffmpeg \u00e8 terminato con il codice %s." % number,
            "Errore", "hand")


def hex_code(code):
    return "0x%08X" % code


def msg_crash(code):
    """The report of a converter that ended with a Windows fault status."""
    return ("ffmpeg.exe si \u00e8 chiuso in modo imprevisto (codice %s)." % hex_code(code),
            "Errore", "hand")


MSG_MISSING_DLLS = ("Questo ffmpeg.exe non pu\u00f2 partire: mancano le DLL che devono stare "
                    "nella sua cartella (codice 0xC0000135). Usa l'ffmpeg.exe fornito con Quirn "
                    "Brivane.", "Errore", "hand")


def with_lines(message, lines):
    """A result message with the converter's last lines below its text."""
    text, title, icon = message
    return (text + "\n\n" + "\n".join(lines) if lines else text, title, icon)


def control_id(name):
    """The identifier of a control, by its name in the layout."""
    return next(c["id"] for c in layout.controls() if c["name"] == name)
