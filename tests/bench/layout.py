"""The main window as it must come out of creation, written down once for the
window tests: controls in creation order, fonts, colours, the preset list."""

WS_CHILD = 0x40000000
WS_VISIBLE = 0x10000000
WS_BORDER = 0x00800000
WS_CAPTION = 0x00C00000
WS_SYSMENU = 0x00080000
WS_THICKFRAME = 0x00040000
WS_MINIMIZEBOX = 0x00020000
WS_MAXIMIZEBOX = 0x00010000
WS_TABSTOP = 0x00010000
WS_EX_WINDOWEDGE = 0x00000100
SS_CENTER = 0x0001
SS_RIGHT = 0x0002
SS_NOTIFY = 0x0100
SS_CENTERIMAGE = 0x0200
ES_READONLY = 0x0800
CBS_DROPDOWNLIST = 0x0003
DEFAULT_CHARSET = 1

CV = WS_CHILD | WS_VISIBLE

MAIN_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
MAIN_SIZE = (800, 560)
FACE = "Segoe UI"

# name: (height, weight, italic)
FONTS = {
    "default": (16, 400, False),
    "title": (90, 700, False),
    "heading": (19, 700, False),
    "display": (20, 700, False),
    "convert": (18, 700, False),
    "progress": (18, 700, False),
    "link": (15, 400, True),
}

BLACK, WHITE, RED, YELLOW = (0, 0, 0), (255, 255, 255), (255, 0, 0), (255, 255, 0)

LINK = None  # the text of the link label is the program's own choice

# (name, class, text, style, x, y, width, height, id, font, text colour)
# Text colour None: the platform's own (push buttons, the list).
CONTROLS = [
    ("title", "STATIC", "Quirn Brivane", CV | SS_CENTER, 20, 15, 760, 110, 199, "title", RED),
    ("input caption", "STATIC", "File video di input:", CV, 35, 135, 150, 20, 201, "default", WHITE),
    ("input field", "EDIT", "", CV | WS_BORDER | ES_READONLY, 35, 155, 660, 25, 0, "default", WHITE),
    ("browse", "BUTTON", "Sfoglia", CV, 700, 154, 80, 27, 103, "default", None),
    ("output caption", "STATIC", "Output:", CV, 35, 190, 60, 20, 0, "default", WHITE),
    ("output field", "EDIT", "output.mp4", CV | WS_BORDER, 35, 210, 745, 25, 104, "default", WHITE),
    ("heading", "STATIC", "TONALITÀ", CV | SS_CENTER, 20, 255, 760, 24, 0, "heading", WHITE),
    ("-1 octave", "BUTTON", "-1 Ottava", CV, 80, 290, 80, 30, 105, "default", None),
    ("-1 semitone", "BUTTON", "-1 Semi", CV, 170, 290, 80, 30, 106, "default", None),
    ("pitch display", "STATIC", "0", CV | SS_CENTER | SS_CENTERIMAGE, 350, 285, 100, 40, 200, "display", WHITE),
    ("+1 semitone", "BUTTON", "+1 Semi", CV, 530, 290, 80, 30, 107, "default", None),
    ("+1 octave", "BUTTON", "+1 Ottava", CV, 620, 290, 80, 30, 108, "default", None),
    ("custom caption", "STATIC", "Valore personalizzato:", CV, 35, 345, 140, 20, 0, "default", WHITE),
    ("custom field", "EDIT", "0", CV | WS_BORDER, 180, 345, 60, 25, 109, "default", WHITE),
    ("preset caption", "STATIC", "Preset:", CV, 35, 385, 60, 20, 0, "default", WHITE),
    ("preset list", "COMBOBOX", "-- Seleziona --", CV | CBS_DROPDOWNLIST, 100, 385, 500, 200, 110, "default", None),
    ("convert", "BUTTON", "Converti", CV, 20, 430, 760, 40, 113, "convert", None),
    ("progress", "STATIC", "Codifica in corso...", WS_CHILD | SS_CENTER, 20, 465, 760, 20, 115, "progress", YELLOW),
    ("link", "STATIC", LINK, CV | SS_NOTIFY | SS_RIGHT, 550, 500, 230, 20, 116, "link", RED),
]

FIELDS = ("name", "cls", "text", "style", "x", "y", "w", "h", "id", "font", "colour")


def controls():
    return [dict(zip(FIELDS, row)) for row in CONTROLS]


PRESETS = [
    "-- Seleziona --",
    "Quinta Giù (-6)",
    "Trasposizione (-5)",
    "Trasposizione (-4)",
    "Trasposizione (-3)",
    "Accordo (-2)",
    "Correzione (-1)",
    "Correzione (+1)",
    "Cambio tonalità (+2)",
    "Remix (+3)",
    "Trasposizione (+4)",
    "Trasposizione (+5)",
    "Quinta Su (+6)",
]


def is_writable_edit(c):
    return c["cls"] == "EDIT" and not c["style"] & ES_READONLY
