<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CAboutDialog</name>
    <message>
        <source>关于 Ravur</source>
        <translation>About Ravur</translation>
    </message>
    <message>
        <source>Ravur 1.0 版</source>
        <translation>Ravur version 1.0</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CCorrectionTableDialog</name>
    <message>
        <source>限值标准/传导因子对话框</source>
        <translation>Limit standard / transducer table</translation>
    </message>
    <message>
        <source>限值标准/传导因子名:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>频率(MHz)</source>
        <translation>Freq. (MHz)</translation>
    </message>
    <message>
        <source>电平(dBuV)</source>
        <translation>Level (dBuV)</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>不能为空</source>
        <translation>must not be empty</translation>
    </message>
    <message>
        <source>超出范围(-1000000 到 1000000)</source>
        <translation>is out of range (-1000000 to 1000000)</translation>
    </message>
    <message>
        <source>不是有效的数值</source>
        <translation>is not a valid number</translation>
    </message>
    <message>
        <source>第 %1 行 %2 %3</source>
        <translation>Row %1: %2 %3</translation>
    </message>
    <message>
        <source>：含有无法保存的字符</source>
        <translation>: holds characters that cannot be saved</translation>
    </message>
    <message>
        <source>：不能用作文件名</source>
        <translation>: cannot be used as a file name</translation>
    </message>
    <message>
        <source>单位:</source>
        <translation>Unit:</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>就绪</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>建立新文档
新建</source>
        <translation>Create a new document
New</translation>
    </message>
    <message>
        <source>打开一个现有文档
打开</source>
        <translation>Open an existing document
Open</translation>
    </message>
    <message>
        <source>关闭活动文档
关闭</source>
        <translation>Close the active document
Close</translation>
    </message>
    <message>
        <source>保存活动文档
保存</source>
        <translation>Save the active document
Save</translation>
    </message>
    <message>
        <source>将活动文档以一个新文件名保存
另存为</source>
        <translation>Save the active document with a new name
Save As</translation>
    </message>
    <message>
        <source>改变打印选项
页面设置</source>
        <translation>Change the printing options
Page Setup</translation>
    </message>
    <message>
        <source>改变打印机及打印选项
打印设置</source>
        <translation>Change the printer and printing options
Print Setup</translation>
    </message>
    <message>
        <source>打印活动文档
打印</source>
        <translation>Print the active document
Print</translation>
    </message>
    <message>
        <source>显示整页
打印预览</source>
        <translation>Display full pages
Print Preview</translation>
    </message>
    <message>
        <source>打开该文档</source>
        <translation>Open this document</translation>
    </message>
    <message>
        <source>删除被选对象
删除</source>
        <translation>Erase the selection
Erase</translation>
    </message>
    <message>
        <source>全部删除
全部删除</source>
        <translation>Erase everything
Erase All</translation>
    </message>
    <message>
        <source>复制被选对象并将其置于剪贴板上
复制</source>
        <translation>Copy the selection and put it on the Clipboard
Copy</translation>
    </message>
    <message>
        <source>剪切被选对象并将其置于剪贴板上
剪切</source>
        <translation>Cut the selection and put it on the Clipboard
Cut</translation>
    </message>
    <message>
        <source>查找指定的正文
查找</source>
        <translation>Find the specified text
Find</translation>
    </message>
    <message>
        <source>插入剪贴板内容
粘贴</source>
        <translation>Insert Clipboard contents
Paste</translation>
    </message>
    <message>
        <source>重复上一步操作
重复</source>
        <translation>Repeat the last action
Repeat</translation>
    </message>
    <message>
        <source>用不同的正文替换指定的正文
替换</source>
        <translation>Replace specific text with different text
Replace</translation>
    </message>
    <message>
        <source>选择整个文档
选择全部</source>
        <translation>Select the entire document
Select All</translation>
    </message>
    <message>
        <source>撤消最后一步操作
撤消</source>
        <translation>Undo the last action
Undo</translation>
    </message>
    <message>
        <source>重新执行先前已撤消的操作
重新执行</source>
        <translation>Redo the previously undone action
Redo</translation>
    </message>
    <message>
        <source>将活动的窗口分隔成窗格
分隔</source>
        <translation>Split the active window into panes
Split</translation>
    </message>
    <message>
        <source>显示程序信息，版本号和版权
关于</source>
        <translation>Display program information, version number and copyright
About</translation>
    </message>
    <message>
        <source>退出应用程序；提示保存文档
退出</source>
        <translation>Quit the application; prompts to save documents
Exit</translation>
    </message>
    <message>
        <source>切换到下一个窗格
下一窗格</source>
        <translation>Switch to the next window pane
Next Pane</translation>
    </message>
    <message>
        <source>切换回前一个窗格
前一窗格</source>
        <translation>Switch back to the previous window pane
Previous Pane</translation>
    </message>
    <message>
        <source>扩展名</source>
        <translation>EXT</translation>
    </message>
    <message>
        <source>大写</source>
        <translation>CAP</translation>
    </message>
    <message>
        <source>数字</source>
        <translation>NUM</translation>
    </message>
    <message>
        <source>滚动</source>
        <translation>SCRL</translation>
    </message>
    <message>
        <source>改写</source>
        <translation>OVR</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>REC</translation>
    </message>
    <message>
        <source>显示或隐藏工具栏
显隐工具栏</source>
        <translation>Show or hide the toolbar
Toggle Toolbar</translation>
    </message>
    <message>
        <source>显示或隐藏状态栏
显隐状态栏</source>
        <translation>Show or hide the status bar
Toggle Status Bar</translation>
    </message>
    <message>
        <source>打开(&amp;O)...	Ctrl+O</source>
        <translation>&amp;Open...	Ctrl+O</translation>
    </message>
    <message>
        <source>保存(&amp;S)	Ctrl+S</source>
        <translation>&amp;Save	Ctrl+S</translation>
    </message>
    <message>
        <source>另存为(&amp;A)...</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <source>打开参考曲线...</source>
        <translation>Open Reference Scan...</translation>
    </message>
    <message>
        <source>清除参考曲线</source>
        <translation>Clear Reference Scans</translation>
    </message>
    <message>
        <source>打印(&amp;P)...	Ctrl+P</source>
        <translation>&amp;Print...	Ctrl+P</translation>
    </message>
    <message>
        <source>打印设置(&amp;R)...</source>
        <translation>P&amp;rint Setup...</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>测量设置(&amp;C)</source>
        <translation>&amp;Measurement Settings</translation>
    </message>
    <message>
        <source>峰值搜索</source>
        <translation>Peak Search</translation>
    </message>
    <message>
        <source>放大(&amp;Z)</source>
        <translation>&amp;Zoom</translation>
    </message>
    <message>
        <source>还原(&amp;R)</source>
        <translation>&amp;Restore</translation>
    </message>
    <message>
        <source>电平范围适合数据</source>
        <translation>Fit Level Range to Data</translation>
    </message>
    <message>
        <source>文件变化时自动刷新</source>
        <translation>Reload When the File Changes</translation>
    </message>
    <message>
        <source>关于 Ravur(&amp;A)...</source>
        <translation>&amp;About Ravur...</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>设置(&amp;S)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>查看(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>最近文件</source>
        <translation>Recent Files</translation>
    </message>
    <message>
        <source>打印预览</source>
        <translation>Print Pre&amp;view</translation>
    </message>
</context>
<context>
    <name>CPeakSearchDialog</name>
    <message>
        <source>峰值搜索</source>
        <translation>Peak Search</translation>
    </message>
    <message>
        <source>不限</source>
        <translation>any</translation>
    </message>
    <message>
        <source>只取距限值</source>
        <translation>Only peaks within</translation>
    </message>
    <message>
        <source>dB 以内的峰值（空：不限）</source>
        <translation>dB of the limit (empty: any)</translation>
    </message>
    <message>
        <source>每个列表的峰值数</source>
        <translation>Peaks in each list</translation>
    </message>
    <message>
        <source>最小峰值偏移(dB)</source>
        <translation>Minimum peak excursion (dB)</translation>
    </message>
    <message>
        <source>最小间隔(频率轴的比例)</source>
        <translation>Minimum separation (fraction of the frequency axis)</translation>
    </message>
    <message>
        <source>注：搜索所得的准峰值列表，电平是主扫描迹线（峰值检波）在峰值处的电平，与准峰值限值比较，并非准峰值测量结果；平均值列表取自平均值迹线。峰值偏移：峰值高出两侧谷底（取较高者）的 dB 数；间隔按整个频率轴（对数轴按对数）计算。</source>
        <translation>Note: the levels of the quasi-peak list found by the search are those of the main scan trace (peak detector) at its peaks, compared with the quasi-peak limit; they are not quasi-peak measurements. The average list is taken from the average trace. Excursion: how many dB a peak stands above the higher of the dips either side of it; the separation is measured on the whole frequency axis (in log f on a logarithmic axis).</translation>
    </message>
    <message>
        <source>默认值</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>距限值的 dB 数须为不小于 0 的数，或留空</source>
        <translation>The dB from the limit must be a number of 0 or more, or empty</translation>
    </message>
    <message>
        <source>没有找到峰值</source>
        <translation>No peaks found</translation>
    </message>
    <message>
        <source>准峰值列表找到 %1 个峰值，平均值列表找到 %2 个峰值（每个列表要求 %3 个）</source>
        <translation>Found %1 peaks for the quasi-peak list and %2 for the average list (%3 asked for in each list)</translation>
    </message>
</context>
<context>
    <name>CRavurApp</name>
    <message>
        <source>界面语言将在下次启动 Ravur 时更改。</source>
        <translation>The language changes when Ravur is started next.</translation>
    </message>
    <message>
        <source>当前文件夹中没有 sysdata 文件夹。Ravur 的设置和限值标准保存在 %1 中；在含有 sysdata 文件夹的文件夹中启动时，使用该文件夹中的设置和限值标准。</source>
        <translation>The current folder has no sysdata folder. Ravur keeps its settings and limit standards in %1; started in a folder that has a sysdata folder, it uses the settings and limit standards there.</translation>
    </message>
    <message>
        <source>当前文件夹中没有 sysdata 文件夹，也找不到用户的主文件夹，设置将不会被保存。</source>
        <translation>The current folder has no sysdata folder and the user&apos;s home folder cannot be found: the settings will not be saved.</translation>
    </message>
    <message>
        <source>当前文件夹中没有 sysdata 文件夹，无法建立工作文件夹 %1，设置将不会被保存。</source>
        <translation>The current folder has no sysdata folder and the working folder %1 cannot be made: the settings will not be saved.</translation>
    </message>
</context>
<context>
    <name>CRavurDoc</name>
    <message>
        <source>Receiver文件，(*.bsa)</source>
        <translation>Receiver files (*.bsa)</translation>
    </message>
    <message>
        <source>Receiver文件,(*.bsa)</source>
        <translation>Receiver file (*.bsa)</translation>
    </message>
    <message>
        <source>图象文件(*.bmp)</source>
        <translation>Picture file (*.bmp)</translation>
    </message>
    <message>
        <source>All Files(*.*)</source>
        <translation>All Files(*.*)</translation>
    </message>
    <message>
        <source>其他接收机文件 (*.dat *.txt *.csv)</source>
        <translation>Other receivers&apos; files (*.dat *.txt *.csv)</translation>
    </message>
    <message>
        <source>无法打开文件 %1：%2</source>
        <translation>Cannot open the file %1: %2</translation>
    </message>
    <message>
        <source>无标题</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>内存不足，无法打开文件 %1</source>
        <translation>Not enough memory to open the file %1</translation>
    </message>
    <message>
        <source>文件中有 %1 行数据无法读取，已跳过。</source>
        <translation>%1 rows of data in the file could not be read and were skipped.</translation>
    </message>
    <message>
        <source> (已刷新 %1)</source>
        <translation> (reloaded %1)</translation>
    </message>
    <message>
        <source>保存为</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>没有保存：文件扩展名须为 bsa（测量数据）或 bmp（图象）。</source>
        <translation>Not saved: the file name must end in bsa (measurement) or bmp (picture).</translation>
    </message>
    <message>
        <source>所有测量文件</source>
        <translation>All measurement files</translation>
    </message>
</context>
<context>
    <name>CRavurView</name>
    <message>
        <source>打开参考曲线</source>
        <translation>Open Reference Scan</translation>
    </message>
    <message>
        <source>最多可打开 %1 条参考曲线</source>
        <translation>At most %1 reference scans can be open</translation>
    </message>
</context>
<context>
    <name>CResultsBar</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>频率(MHz)</source>
        <translation>Freq.(MHz)</translation>
    </message>
    <message>
        <source>电平值(QP)</source>
        <translation>Level(QP)</translation>
    </message>
    <message>
        <source>电平值(AV)</source>
        <translation>Level(AV)</translation>
    </message>
    <message>
        <source>峰值电平</source>
        <translation>Peak level</translation>
    </message>
    <message>
        <source>坐标</source>
        <translation>Axis</translation>
    </message>
    <message>
        <source>对数</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>线性</source>
        <translation>Lin</translation>
    </message>
</context>
<context>
    <name>CSettingsDialog</name>
    <message>
        <source>测量设置</source>
        <translation>Measurement Settings</translation>
    </message>
    <message>
        <source>确认要删除吗?</source>
        <translation>Delete it?</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>限值标准</source>
        <translation>Limit standard</translation>
    </message>
    <message>
        <source>传导因子</source>
        <translation>Transducer</translation>
    </message>
    <message>
        <source>新建</source>
        <translation>New</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>CStatusPanel</name>
    <message>
        <source>测量状态</source>
        <translation>Measurement status</translation>
    </message>
    <message>
        <source>平均值</source>
        <translation>Average</translation>
    </message>
    <message>
        <source>准峰值</source>
        <translation>Quasi-peak</translation>
    </message>
    <message>
        <source>峰值</source>
        <translation>Peak</translation>
    </message>
    <message>
        <source> 起始频率:</source>
        <translation> Start:</translation>
    </message>
    <message>
        <source> 终止频率:</source>
        <translation> Stop:</translation>
    </message>
    <message>
        <source> 步长:</source>
        <translation> Step:</translation>
    </message>
    <message>
        <source> 测量时间: </source>
        <translation> Meas. time: </translation>
    </message>
    <message>
        <source> 限制标准: </source>
        <translation> Limit: </translation>
    </message>
    <message>
        <source> 传导因子: </source>
        <translation> Transd.: </translation>
    </message>
    <message>
        <source> 测试单位:</source>
        <translation> Organization:</translation>
    </message>
    <message>
        <source> 测试人员:</source>
        <translation> Operator:</translation>
    </message>
    <message>
        <source> 被测设备:</source>
        <translation> EUT:</translation>
    </message>
    <message>
        <source> 测试地点:</source>
        <translation> Place:</translation>
    </message>
    <message>
        <source> 备注: </source>
        <translation> Remark: </translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>文件名不能为空</source>
        <translation>The file name must not be empty</translation>
    </message>
    <message>
        <source>打开限值标准文件失败</source>
        <translation>Opening the limit standard file failed</translation>
    </message>
    <message>
        <source>打开传导因子文件失败</source>
        <translation>Opening the transducer file failed</translation>
    </message>
    <message>
        <source>删除文件失败</source>
        <translation>Deleting the file failed</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>文件超出了允许的大小</source>
        <translation>the file is larger than allowed</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>no permission to write</translation>
    </message>
    <message>
        <source>文件系统只读</source>
        <translation>the file system is read-only</translation>
    </message>
    <message>
        <source>这是一个文件夹，不是普通文件</source>
        <translation>this is a folder, not a regular file</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>文件夹不存在</source>
        <translation>the folder does not exist</translation>
    </message>
    <message>
        <source>文件名太长</source>
        <translation>the file name is too long</translation>
    </message>
    <message>
        <source>符号链接的层次太多</source>
        <translation>too many levels of symbolic links</translation>
    </message>
    <message>
        <source>文件已存在</source>
        <translation>the file exists already</translation>
    </message>
    <message>
        <source>读写出错</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>not enough memory</translation>
    </message>
    <message>
        <source>系统错误 %1</source>
        <translation>system error %1</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>没有读取权限</source>
        <translation>no permission to read</translation>
    </message>
    <message>
        <source>保存文件失败</source>
        <translation>Saving the file failed</translation>
    </message>
    <message>
        <source>文件中没有测量数据</source>
        <translation>The file holds no measurement data</translation>
    </message>
    <message>
        <source>文件中没有可读的测量数据: </source>
        <translation>The file holds no readable measurement data: </translation>
    </message>
    <message>
        <source>打印失败</source>
        <translation>Printing failed</translation>
    </message>
</context>
<context>
    <name>PeakSearch</name>
    <message>
        <source>用峰值替换文件中的 %1 个终测点?</source>
        <translation>Replace the %1 final-test points of the file with peaks?</translation>
    </message>
</context>
<context>
    <name>QtMessageSink</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>ReportPage</name>
    <message>
        <source>Start(MHz)</source>
        <translation>Start(MHz)</translation>
    </message>
    <message>
        <source>End(MHz)</source>
        <translation>End(MHz)</translation>
    </message>
    <message>
        <source>Step(MHz)</source>
        <translation>Step(MHz)</translation>
    </message>
    <message>
        <source>lev(</source>
        <translation>lev(</translation>
    </message>
    <message>
        <source>Lim(</source>
        <translation>Lim(</translation>
    </message>
    <message>
        <source>final test</source>
        <translation>final test</translation>
    </message>
    <message>
        <source>freq(MHz)</source>
        <translation>freq(MHz)</translation>
    </message>
    <message>
        <source>△(lev-Lim)</source>
        <translation>△(lev-Lim)</translation>
    </message>
    <message>
        <source>(QP) PK</source>
        <translation>(QP) PK</translation>
    </message>
    <message>
        <source>Result: PASS</source>
        <translation type="vanished">Result: PASS</translation>
    </message>
    <message>
        <source>Result: FAIL (worst margin %1 dB at %2 MHz, %3)</source>
        <translation type="vanished">Result: FAIL (worst margin %1 dB at %2 MHz, %3)</translation>
    </message>
    <message>
        <source>Result: FAIL</source>
        <translation type="vanished">Result: FAIL</translation>
    </message>
    <message>
        <source>Result: UNKNOWN (no finite limit at %1 MHz, %2)</source>
        <translation type="vanished">Result: UNKNOWN (no finite limit at %1 MHz, %2)</translation>
    </message>
    <message>
        <source>Result: UNKNOWN (no finite level at %1 MHz, %2)</source>
        <translation type="vanished">Result: UNKNOWN (no finite level at %1 MHz, %2)</translation>
    </message>
    <message>
        <source>Result: UNKNOWN</source>
        <translation type="vanished">Result: UNKNOWN</translation>
    </message>
    <message>
        <source>EMI TEST REPORT</source>
        <translation>EMI TEST REPORT</translation>
    </message>
    <message>
        <source>parameter</source>
        <translation>parameter</translation>
    </message>
    <message>
        <source>Organization:</source>
        <translation>Organization:</translation>
    </message>
    <message>
        <source>Operator:</source>
        <translation>Operator:</translation>
    </message>
    <message>
        <source>EUT:</source>
        <translation>EUT:</translation>
    </message>
    <message>
        <source>Place:</source>
        <translation>Place:</translation>
    </message>
    <message>
        <source>Time:</source>
        <translation>Time:</translation>
    </message>
    <message>
        <source>Detector:</source>
        <translation>Detector:</translation>
    </message>
    <message>
        <source>Test-time(ms):</source>
        <translation>Test-time(ms):</translation>
    </message>
    <message>
        <source>Limit:</source>
        <translation>Limit:</translation>
    </message>
    <message>
        <source>Transductor:</source>
        <translation>Transductor:</translation>
    </message>
    <message>
        <source>Remark:</source>
        <translation>Remark:</translation>
    </message>
    <message>
        <source>freq, step</source>
        <translation>freq, step</translation>
    </message>
    <message>
        <source>scan result</source>
        <translation>scan result</translation>
    </message>
    <message>
        <source>第 %1 页 / 共 %2 页</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message>
        <source>Result: </source>
        <translation>Result: </translation>
    </message>
    <message>
        <source>Limit: </source>
        <translation>Limit: </translation>
    </message>
    <message>
        <source>Rows judged: </source>
        <translation>Rows judged: </translation>
    </message>
    <message>
        <source>; not judged: </source>
        <translation>; not judged: </translation>
    </message>
    <message>
        <source>Not judged: </source>
        <translation>Not judged: </translation>
    </message>
    <message>
        <source> more, marked – in the tables</source>
        <translation> more, marked – in the tables</translation>
    </message>
    <message>
        <source>Scan: </source>
        <translation>Scan: </translation>
    </message>
    <message>
        <source>Transducer: </source>
        <translation>Transducer: </translation>
    </message>
</context>
<context>
    <name>VerdictNote</name>
    <message>
        <source>结论: 通过</source>
        <translation>Result: PASS</translation>
    </message>
    <message>
        <source>结论: 不通过</source>
        <translation>Result: FAIL</translation>
    </message>
    <message>
        <source>结论: 无法判定</source>
        <translation>Result: UNKNOWN</translation>
    </message>
    <message>
        <source>限值无效</source>
        <translation>no valid limit</translation>
    </message>
    <message>
        <source>电平值无效</source>
        <translation>no valid level</translation>
    </message>
    <message>
        <source>最大裕量 </source>
        <translation type="vanished">worst margin </translation>
    </message>
    <message>
        <source>无数值</source>
        <translation>no number</translation>
    </message>
    <message>
        <source>频率为负</source>
        <translation>frequency below 0</translation>
    </message>
    <message>
        <source>超出限值频段</source>
        <translation>outside the limit&apos;s bands</translation>
    </message>
    <message>
        <source>依据: %1 (标准库)</source>
        <translation>Limit: %1 (library)</translation>
    </message>
    <message>
        <source>依据: %1 (文件自带)</source>
        <translation>Limit: %1 (from the file)</translation>
    </message>
    <message>
        <source>依据: %1 (命令行)</source>
        <translation>Limit: %1 (command line)</translation>
    </message>
    <message>
        <source>依据: 未选择限值</source>
        <translation>Limit: none chosen</translation>
    </message>
    <message>
        <source>与标准库相差 %1 dB</source>
        <translation>differs from the library&apos;s by %1 dB</translation>
    </message>
    <message>
        <source>单位不符: %1 对 %2 限值</source>
        <translation>unit %1 against a %2 limit</translation>
    </message>
    <message>
        <source>未判定: %1 行 (%2)</source>
        <translation>not judged: %1 rows (%2)</translation>
    </message>
    <message>
        <source>扫描: 最大超限 %1 dB @ %2 MHz</source>
        <translation>scan: over by %1 dB at %2 MHz</translation>
    </message>
    <message>
        <source>扫描: 最大裕量 %1 dB @ %2 MHz</source>
        <translation>scan: worst margin %1 dB at %2 MHz</translation>
    </message>
    <message>
        <source>%1 扫描超限未终测 @ %2 MHz</source>
        <translation>%1 scan over, not measured, at %2 MHz</translation>
    </message>
    <message>
        <source>扫描超限, 需要终测</source>
        <translation>scan over: final measurement needed</translation>
    </message>
    <message>
        <source>扫描低于限值</source>
        <translation>scan below the limits</translation>
    </message>
    <message>
        <source>检波器未知</source>
        <translation>detector not known</translation>
    </message>
    <message>
        <source>RBW 窄于 CISPR 带宽</source>
        <translation>RBW narrower than CISPR&apos;s</translation>
    </message>
    <message>
        <source>%1 已计入 %2 dB @ %3 MHz</source>
        <translation>%1 applied, %2 dB at %3 MHz</translation>
    </message>
    <message>
        <source>%1 未覆盖 %2-%3 MHz</source>
        <translation>%1 does not cover %2-%3 MHz</translation>
    </message>
    <message>
        <source>结论: 未判定</source>
        <translation>Result: not judged</translation>
    </message>
    <message>
        <source>未选择限值</source>
        <translation>no limit chosen</translation>
    </message>
    <message>
        <source>频率超出限值范围</source>
        <translation>frequencies outside the limit</translation>
    </message>
    <message>
        <source>最大裕量 %1 dB</source>
        <translation>worst margin %1 dB</translation>
    </message>
    <message>
        <source>扫描最大裕量 %1 dB</source>
        <translation type="vanished">scan worst margin %1 dB</translation>
    </message>
    <message>
        <source>(未命名)</source>
        <translation>(no name)</translation>
    </message>
    <message>
        <source>依据: %1</source>
        <translation>Limit: %1</translation>
    </message>
    <message>
        <source>扫描最大超限 %1 dB</source>
        <translation type="vanished">scan over by %1 dB</translation>
    </message>
    <message>
        <source>文件自带限值 %1 未采用</source>
        <translation>the file&apos;s own lines %1 not used</translation>
    </message>
</context>
</TS>
