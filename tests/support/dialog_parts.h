#pragma once

class QComboBox;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class SettingsDialog;

// The settings dialog's own controls, found by their object names.
QTabWidget* tab_widget(const SettingsDialog& dialog);
QComboBox* display_combo(const SettingsDialog& dialog);
QStackedWidget* display_pages(const SettingsDialog& dialog);
QPushButton* reset_button(const SettingsDialog& dialog);
QPushButton* save_button(const SettingsDialog& dialog);
