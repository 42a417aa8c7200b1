<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Texts of Qt's own dialogs that Qt's Persian translation (qtbase_fa) lacks;
     loaded after it, so that the print dialog and the choosers speak Persian
     throughout. -->
<TS version="2.1" language="fa">
<context>
    <name>QPrintSettingsOutput</name>
    <message>
        <source>Pages</source>
        <translation>صفحات</translation>
    </message>
    <message>
        <source>Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.</source>
        <translation>شماره صفحه‌ها یا بازه‌ها را با ویرگول از هم جدا کنید؛ هر بازه دو عدد است با خط تیره میان آنها. برای نمونه 3,5-7,9 صفحه‌های 3، 5، 6، 7 و 9 را چاپ می‌کند.</translation>
    </message>
    <message>
        <source>Double Sided Printing</source>
        <translation>چاپ دو رو</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>یک رو</translation>
    </message>
    <message>
        <source>Long side binding</source>
        <translation>صحافی از لبهٔ بلند</translation>
    </message>
    <message>
        <source>Short side binding</source>
        <translation>صحافی از لبهٔ کوتاه</translation>
    </message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Folder</source>
        <translation>پوشه</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>درایو</translation>
    </message>
    <message>
        <source>File</source>
        <translation>پرونده</translation>
    </message>
    <message>
        <source>%1 File</source>
        <translation>پروندهٔ %1</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation>میان‌بر</translation>
    </message>
</context>
</TS>
