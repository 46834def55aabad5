@echo off
rem The sample disc, read as a user reads a disc: made beside this file in
rem sample-disc, named as drive Q through VELMORA_DRIVE_Q (no drive letter of
rem the system is taken or changed), read into demo-wavs beside it, and the
rem WAV files it wrote listed. Run it again at will: both folders are reused.
setlocal
set "HERE=%~dp0"
"%HERE%make-sample-disc.exe" "%HERE%sample-disc"
if errorlevel 1 exit /b 1
if not exist "%HERE%demo-wavs" mkdir "%HERE%demo-wavs"
cd /d "%HERE%demo-wavs"
set "VELMORA_DRIVE_Q=%HERE%sample-disc"
echo Q| "%HERE%velmora-voice.exe"
echo.
echo The WAV files in %CD%:
dir /b *.WAV
