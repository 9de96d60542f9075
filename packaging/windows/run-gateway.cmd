@echo off
rem Starts the Vesk gateway in this folder, where it keeps its store files.
rem Put your own keys, logins and password in place of the examples.
cd /d "%~dp0"
vesk-gateway.exe -admin CHANGE-ME-ADMIN-KEY -apikey YOUR-API-KEY -authlogin YOUR-LOGIN -password YOUR-PASSWORD -login YOUR-USER -port 8888
pause
