"""Reading layout.json: a fault in it is told with where it is, and stops the programs
without a traceback; the game's tables name no picture the pack does not have.

    python3 -m unittest discover -s assets/tests
"""

import copy
import dataclasses
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
ASSETS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ASSETS)
sys.path.insert(0, os.path.join(os.path.dirname(ASSETS), "tools"))

import layout  # noqa: E402
import layout_tables  # noqa: E402

with open(layout.PATH, encoding="utf-8") as f:
    GAME_LAYOUT = json.load(f)


class Faults(unittest.TestCase):
    def load(self, text):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, "layout.json")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return layout.load(path)

    def test_the_game_layout_reads_back_as_the_module_holds_it(self):
        self.assertEqual(self.load(json.dumps(GAME_LAYOUT)), layout.LAYOUT)

    def test_each_fault_is_told_where_it_is(self):
        def changed(change):
            top = copy.deepcopy(GAME_LAYOUT)
            change(top)
            return json.dumps(top)

        cases = [
            ("cut short", json.dumps(GAME_LAYOUT)[:500], "layout.json: not JSON"),
            ("a list at the top", "[]", "layout.json: not an object"),
            ("no spots", changed(lambda t: t["cars"][2].pop("spots")),
             'layout.json.cars[2]: no "spots"'),
            ("a misspelt key",
             changed(lambda t: t["cars"][0].update(stiker=t["cars"][0].pop("sticker"))),
             'layout.json.cars[0]: unknown key "stiker"'),
            ("a point of three", changed(lambda t: t["cars"][0].update(body=[1, 2, 3])),
             "layout.json.cars[0].body: [1, 2, 3] is not a point"),
            ("one wheel", changed(lambda t: t["cars"][4].update(drive_in_wheels=[[1, 2]])),
             "layout.json.cars[4].drive_in_wheels: [[1, 2]] is not 2 points"),
            ("a number as text", changed(lambda t: t.update(wheel_scale="1.6")),
             'layout.json.wheel_scale: "1.6" is not a number'),
            ("not finite", changed(lambda t: t["drawer"].update(spacing=float("nan"))),
             "layout.json.drawer.spacing: NaN is not a number"),
            ("a spot not a point", changed(lambda t: t["cars"][1]["spots"].__setitem__(3, 7)),
             "layout.json.cars[1].spots[3]: 7 is not a point"),
            ("an eleventh colour", changed(lambda t: t["cars"][0].update(default_colour=11)),
             "layout.json.cars[0].default_colour: 11 is not a whole number from 1 to 10"),
            ("cars out of order", changed(lambda t: t["cars"].reverse()),
             'layout.json.cars[0]: "number" is 8, but this is car 1'),
            ("no dryer", changed(lambda t: t["tools"].pop("dryer")),
             'layout.json.tools: no "dryer"'),
            ("a language button short",
             changed(lambda t: t["language_popup"]["buttons"].pop()),
             "[510, 340], [710, 340], [310, 180]] is not 11 points"),
            ("a panel whose buttons never part",
             changed(lambda t: t["settings_panels"]["title"].update(step=0)),
             "layout.json.settings_panels.title.step: 0 is not a whole number from 1 to 1000"),
            ("a design size in halves", changed(lambda t: t.update(design_size=[1024.5, 768])),
             "layout.json.design_size: [1024.5, 768] is not a size"),
        ]
        for what, text, told in cases:
            with self.subTest(what):
                with self.assertRaises(layout.LayoutError) as caught:
                    self.load(text)
                self.assertIn(told, str(caught.exception))

    def test_a_missing_file_is_told_not_raised_as_an_os_error(self):
        with self.assertRaisesRegex(layout.LayoutError, "cannot read .*nowhere.json"):
            layout.load(os.path.join(ASSETS, "nowhere.json"))

    def test_a_broken_layout_stops_the_programs_with_the_message_alone(self):
        with tempfile.TemporaryDirectory() as folder:
            shutil.copy(os.path.join(ASSETS, "layout.py"), folder)
            with open(os.path.join(folder, "layout.json"), "w", encoding="utf-8") as f:
                f.write("{}")
            run = subprocess.run([sys.executable, "-B", "-c", "import layout"], cwd=folder,
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, 'layout: layout.json: no "drive_in_left_of_the_wash"\n')


class Tables(unittest.TestCase):
    def test_a_car_the_pack_has_no_pictures_of_is_told(self):
        ninth = dataclasses.replace(layout.car(8), number=9)
        more = dataclasses.replace(layout.LAYOUT, cars=layout.CARS + (ninth,))
        names = os.path.join(ASSETS, "names.txt")
        self.assertEqual(layout_tables.unknown_pictures(layout.LAYOUT, names), [])
        told = layout_tables.unknown_pictures(more, names)
        self.assertEqual(len(told), 4, told)
        self.assertIn("car 9: Level_screen_car_9.png is not in names.txt", told)


if __name__ == "__main__":
    unittest.main()
