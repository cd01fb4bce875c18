# Dialogs answered from the keyboard alone. Comments preferences: "5" replaces the selected
# width, Tab goes on to the ruler units (one stop for the group), Down chooses Centimetres, two
# Tabs reach Show the Ruler, Space checks it, Return from it answers OK.
menu 129 3
menu 138 8
expect-dialog 837
key 5
key Tab
key Down
key Tab
key Tab
key space
key Return
# Arbitrary Constants: "7" into the number field, Shift+Tab twice back to the second list
# (integer constants), Home and Down choose its second row (m), Return answers OK.
menu 173 5
expect-dialog 838
key 7
key Tab shift
key Tab shift
key Home
key Down
key Return
choose-file keys.vnb
menu 129 8
